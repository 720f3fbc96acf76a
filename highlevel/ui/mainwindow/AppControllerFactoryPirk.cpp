/*
 * Links two families, Pirk and Pirk2, to one window class through a single static object.
 */
#include "highlevel/ui/mainwindow/AppControllerFactoryPirk.h"

#include "highlevel/ui/mainwindow/AppControllerPirk.h"

AppControllerFactoryPirk::AppControllerFactoryPirk()
{
    registerFor(CPUFeatures::Pirk);
    registerFor(CPUFeatures::Pirk2);
}

AppController* AppControllerFactoryPirk::create(const std::pair<SystemAccessor*, PowerSchemeManager*>& param)
{
    // The window is not told which of the two was matched.
    return new AppControllerPirk(param.first, param.second);
}

static AppControllerFactoryPirk appControllerFactoryPirk;

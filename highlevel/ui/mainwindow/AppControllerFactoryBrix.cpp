/*
 * Links the Brix family to its window class through one static object.
 */
#include "highlevel/ui/mainwindow/AppControllerFactoryBrix.h"

#include "highlevel/ui/mainwindow/AppControllerBrix.h"

AppControllerFactoryBrix::AppControllerFactoryBrix()
{
    registerFor(CPUFeatures::Brix);
}

AppController* AppControllerFactoryBrix::create(const std::pair<SystemAccessor*, PowerSchemeManager*>& param)
{
    return new AppControllerBrix(param.first, param.second);
}

// Nothing names this object, but its constructor does the registration.
static AppControllerFactoryBrix appControllerFactoryBrix;

/*
 * Links the Mure family to its window class through one static object.
 */
#include "highlevel/ui/mainwindow/AppControllerFactoryMure.h"

#include "highlevel/ui/mainwindow/AppControllerMure.h"

AppControllerFactoryMure::AppControllerFactoryMure()
{
    registerFor(CPUFeatures::Mure);
}

AppController* AppControllerFactoryMure::create(const std::pair<SystemAccessor*, PowerSchemeManager*>& param)
{
    return new AppControllerMure(param.first, param.second);
}

// Without this otherwise unnamed object the constructor's registration would not run.
static AppControllerFactoryMure appControllerFactoryMure;

/*
 * Links the Vesk family to its window class through one static object.
 */
#include "highlevel/ui/mainwindow/AppControllerFactoryVesk.h"

#include "highlevel/ui/mainwindow/AppControllerVesk.h"

AppControllerFactoryVesk::AppControllerFactoryVesk()
{
    registerFor(CPUFeatures::Vesk);
}

AppController* AppControllerFactoryVesk::create(const std::pair<SystemAccessor*, PowerSchemeManager*>& param)
{
    // The pair carries the accessor first, then the power scheme manager.
    return new AppControllerVesk(param.first, param.second);
}

static AppControllerFactoryVesk appControllerFactoryVesk;

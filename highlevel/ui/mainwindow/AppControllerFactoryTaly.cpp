/*
 * Links the Taly family to its window class through one static object.
 */
#include "highlevel/ui/mainwindow/AppControllerFactoryTaly.h"

#include "highlevel/ui/mainwindow/AppControllerTaly.h"

AppControllerFactoryTaly::AppControllerFactoryTaly()
{
    registerFor(CPUFeatures::Taly);
}

AppController* AppControllerFactoryTaly::create(const std::pair<SystemAccessor*, PowerSchemeManager*>& param)
{
    return new AppControllerTaly(param.first, param.second);
}

// Constructed before it is ever named; removing it would drop the registration.
static AppControllerFactoryTaly appControllerFactoryTaly;

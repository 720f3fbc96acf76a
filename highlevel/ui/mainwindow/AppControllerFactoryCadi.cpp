/*
 * Links the Cadi family to its window class through one static object.
 */
#include "highlevel/ui/mainwindow/AppControllerFactoryCadi.h"

#include "highlevel/ui/mainwindow/AppControllerCadi.h"

AppControllerFactoryCadi::AppControllerFactoryCadi()
{
    registerFor(CPUFeatures::Cadi);
}

AppController* AppControllerFactoryCadi::create(const std::pair<SystemAccessor*, PowerSchemeManager*>& param)
{
    // No pointer is kept here, so the caller takes over the window.
    return new AppControllerCadi(param.first, param.second);
}

static AppControllerFactoryCadi appControllerFactoryCadi;

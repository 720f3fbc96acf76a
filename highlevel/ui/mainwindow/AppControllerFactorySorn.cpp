/*
 * Links the Sorn family to its window class through one static object.
 */
#include "highlevel/ui/mainwindow/AppControllerFactorySorn.h"

#include "highlevel/ui/mainwindow/AppControllerSorn.h"

AppControllerFactorySorn::AppControllerFactorySorn()
{
    registerFor(CPUFeatures::Sorn);
}

AppController* AppControllerFactorySorn::create(const std::pair<SystemAccessor*, PowerSchemeManager*>& param)
{
    // Each call makes a new window, which the caller must release.
    return new AppControllerSorn(param.first, param.second);
}

static AppControllerFactorySorn appControllerFactorySorn;

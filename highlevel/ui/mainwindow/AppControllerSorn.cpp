/*
 * Gives the shared source-menu window a type check, so a chosen source is passed only to a
 * CorePStateTransitionerSorn.
 */
#include "highlevel/ui/mainwindow/AppControllerSorn.h"

#include "transition/CorePStateTransitionerSorn.h"

AppControllerSorn::AppControllerSorn(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager)
    : AppControllerSourceMenu(systemAccessor, powerSchemeManager, &isDriver<CorePStateTransitionerSorn>)
{
}

AppControllerSorn::~AppControllerSorn() = default;

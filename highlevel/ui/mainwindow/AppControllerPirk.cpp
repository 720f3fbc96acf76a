/*
 * Gives the shared source-menu window a type check, so a chosen source is passed only to a
 * CorePStateTransitionerPirk.
 */
#include "highlevel/ui/mainwindow/AppControllerPirk.h"

#include "transition/CorePStateTransitionerPirk.h"

AppControllerPirk::AppControllerPirk(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager)
    : AppControllerSourceMenu(systemAccessor, powerSchemeManager, &isDriver<CorePStateTransitionerPirk>)
{
}

AppControllerPirk::~AppControllerPirk() = default;

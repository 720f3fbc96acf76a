/*
 * Passes the base class a driver check for the Cadi transitioner and links the window to its table
 * controller.
 */
#include "highlevel/ui/mainwindow/AppControllerCadi.h"

#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "transition/CorePStateTransitionerCadi.h"

AppControllerCadi::AppControllerCadi(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager)
    : AppControllerSourceMenu(systemAccessor, powerSchemeManager, &isDriver<CorePStateTransitionerCadi>)
{
    // Names are matched at run time: a renamed signal or slot still compiles, but the link is
    // lost.
    connect(this, SIGNAL(onPStatesUpdated()), tableController(), SLOT(pstatesUpdated()));
}

AppControllerCadi::~AppControllerCadi() = default;

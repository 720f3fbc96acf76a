/*
 * Builds the source-menu window with a check that accepts only a CorePStateTransitionerMure as its
 * driver, and wires its own P-state signal to the table controller.
 */
#include "highlevel/ui/mainwindow/AppControllerMure.h"

#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "transition/CorePStateTransitionerMure.h"

AppControllerMure::AppControllerMure(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager)
    : AppControllerSourceMenu(systemAccessor, powerSchemeManager, &isDriver<CorePStateTransitionerMure>)
{
    connect(this, SIGNAL(onPStatesUpdated()), tableController(), SLOT(pstatesUpdated()));
}

AppControllerMure::~AppControllerMure() = default;

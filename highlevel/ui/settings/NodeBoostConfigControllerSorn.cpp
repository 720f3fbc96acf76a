/*
 * Puts the Sorn editor on the shared page; the class name passed up must match that editor's
 * class.
 */
#include "highlevel/ui/settings/NodeBoostConfigControllerSorn.h"

#include "highlevel/ui/settings/NodeBoostEditorSorn.h"

NodeBoostConfigControllerSorn::NodeBoostConfigControllerSorn(SystemAccessor* systemAccessor, QWidget* parent)
    : NodeBoostConfigControllerSornPirk(systemAccessor, parent, "NodeBoostEditorSorn")
{
    addEditor(new NodeBoostEditorSorn(parent, model(), this));
}

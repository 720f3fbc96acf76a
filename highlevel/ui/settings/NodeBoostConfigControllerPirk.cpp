/*
 * Adds the Pirk editor to the shared page, whose base constructor must run first to supply
 * model().
 */
#include "highlevel/ui/settings/NodeBoostConfigControllerPirk.h"

#include "highlevel/ui/settings/NodeBoostEditorPirk.h"

NodeBoostConfigControllerPirk::NodeBoostConfigControllerPirk(SystemAccessor* systemAccessor, QWidget* parent)
    : NodeBoostConfigControllerSornPirk(systemAccessor, parent, "NodeBoostEditorPirk")
{
    addEditor(new NodeBoostEditorPirk(parent, model(), this));
}

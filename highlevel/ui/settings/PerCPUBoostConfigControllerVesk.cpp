/*
 * Fills the stack with Vesk editors, leaving the key function at its default, the APIC ID.
 */
#include "highlevel/ui/settings/PerCPUBoostConfigControllerVesk.h"

#include "highlevel/ui/settings/PerCPUBoostEditorVesk.h"

PerCPUBoostConfigControllerVesk::PerCPUBoostConfigControllerVesk(SystemAccessor* systemAccessor, QWidget* parent)
    : PerCPUBoostEditorStack(systemAccessor, parent)
{
    makeEditors(parent, &newEditor<PerCPUBoostEditorVesk>);
}

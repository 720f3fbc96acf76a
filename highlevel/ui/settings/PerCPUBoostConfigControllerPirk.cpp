/*
 * Fills the stack with Pirk editors, leaving the key function at its default, the APIC ID.
 */
#include "highlevel/ui/settings/PerCPUBoostConfigControllerPirk.h"

#include "highlevel/ui/settings/PerCPUBoostEditorPirk.h"

PerCPUBoostConfigControllerPirk::PerCPUBoostConfigControllerPirk(SystemAccessor* systemAccessor, QWidget* parent)
    : PerCPUBoostConfigControllerSornPirk(systemAccessor, parent)
{
    makeEditors(parent, &newEditor<PerCPUBoostEditorPirk>);
}

/*
 * Fills the stack with Sorn editors, leaving the key function at its default, the APIC ID.
 */
#include "highlevel/ui/settings/PerCPUBoostConfigControllerSorn.h"

#include "highlevel/ui/settings/PerCPUBoostEditorSorn.h"

PerCPUBoostConfigControllerSorn::PerCPUBoostConfigControllerSorn(SystemAccessor* systemAccessor, QWidget* parent)
    : PerCPUBoostConfigControllerSornPirk(systemAccessor, parent)
{
    makeEditors(parent, &newEditor<PerCPUBoostEditorSorn>);
}

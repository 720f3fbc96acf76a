/*
 * Builds the stack's editors for Cadi with a key function of its own in place of the default.
 */
#include "highlevel/ui/settings/PerCPUBoostConfigControllerCadi.h"

#include "highlevel/ui/settings/PerCPUBoostEditorCadi.h"
#include "lowlevel/CPU.h"
#include "lowlevel/Node.h"

PerCPUBoostConfigControllerCadi::PerCPUBoostConfigControllerCadi(SystemAccessor* systemAccessor, QWidget* parent)
    : PerCPUBoostEditorStack(systemAccessor, parent)
{
    makeEditors(parent, &newEditor<PerCPUBoostEditorCadi>, &keyOf);
}

PerCPUBoostConfigControllerCadi::Key PerCPUBoostConfigControllerCadi::keyOf(const CPU& cpu)
{
    // A CPU without a node counts as node 0, so core 3 gets (0, 3).
    return Key(cpu.node ? unsigned(cpu.node->id) : 0u, unsigned(cpu.coreId));
}

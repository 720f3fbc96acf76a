/*
 * Passes the node page's lock and mode on to the force boxes of every editor.
 */
#include "highlevel/ui/settings/PerCPUBoostConfigControllerSornPirk.h"

#include "highlevel/ui/settings/PerCPUBoostEditorSornPirk.h"

PerCPUBoostConfigControllerSornPirk::PerCPUBoostConfigControllerSornPirk(SystemAccessor* systemAccessor,
                                                                         QWidget* parent)
    : PerCPUBoostEditorStack(systemAccessor, parent)
{
}

void PerCPUBoostConfigControllerSornPirk::boostLock(bool enabled)
{
    if (enabled)
        setForceEnabled(false);
}

void PerCPUBoostConfigControllerSornPirk::AutoMode(bool enabled)
{
    setForceEnabled(!enabled);
}

void PerCPUBoostConfigControllerSornPirk::setForceEnabled(bool enabled)
{
    // The static_cast relies on derived constructors giving makeEditors only editor types based on
    // PerCPUBoostEditorSornPirk; another type would make it undefined.
    for (const auto& entry : editors())
        static_cast<PerCPUBoostEditorSornPirk*>(entry.second)->setForceEnabled(enabled);
}

#include "highlevel/ui/settings/TransitionSettingsControllerPirk.h"

#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

TransitionSettingsControllerPirk::TransitionSettingsControllerPirk(SystemAccessor* accessor,
                                                               CorePStateTable::CorePStateTableList*,
                                                               QWidget* parent)
    : SlamRampSettingsPage(accessor, parent), m_registers(accessor, accessor->topology()->nodes().front())
{
    initialise({"TransitionSettingsViewPirk", "TransitionSettingsEditor_Pirk", 361, 198, Nested});
}

#include "highlevel/ui/settings/TransitionSettingsControllerSorn.h"

#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

TransitionSettingsControllerSorn::TransitionSettingsControllerSorn(SystemAccessor* accessor,
                                                               CorePStateTable::CorePStateTableList*,
                                                               QWidget* parent)
    : SlamRampSettingsPage(accessor, parent), m_registers(accessor, accessor->topology()->nodes().front())
{
    initialise({"TransitionSettingsViewSorn", "TransitionSettingsEditor_Sorn", 359, 196, Flat});
}

#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGCONTROLLERVESK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGCONTROLLERVESK_H

#include "highlevel/ui/settings/PerCPUBoostEditorStack.h"

// The per-CPU boost page of Vesk: a CpbDis editor per CPU, keyed by APIC ID so that every
// CPU of a machine with several nodes has its own reachable editor.
class PerCPUBoostConfigControllerVesk : public PerCPUBoostEditorStack
{
    Q_OBJECT

public:
    PerCPUBoostConfigControllerVesk(SystemAccessor* systemAccessor, QWidget* parent);
};

#endif

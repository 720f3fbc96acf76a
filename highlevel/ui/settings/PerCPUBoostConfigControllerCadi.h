#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGCONTROLLERCADI_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGCONTROLLERCADI_H

#include "highlevel/ui/settings/PerCPUBoostEditorStack.h"

// The per-CPU boost page of Cadi: a CpbDis editor per CPU, keyed by (node id, core number
// within the node), so the CPUs of every node have their own editors.
class PerCPUBoostConfigControllerCadi : public PerCPUBoostEditorStack
{
    Q_OBJECT

public:
    PerCPUBoostConfigControllerCadi(SystemAccessor* systemAccessor, QWidget* parent);

private:
    static Key keyOf(const CPU& cpu);
};

#endif

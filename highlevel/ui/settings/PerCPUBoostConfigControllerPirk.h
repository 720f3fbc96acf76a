#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGCONTROLLERPIRK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGCONTROLLERPIRK_H

#include "highlevel/ui/settings/PerCPUBoostConfigControllerSornPirk.h"

// The per-CPU boost page of Pirk, over the Pirk boost model.
class PerCPUBoostConfigControllerPirk : public PerCPUBoostConfigControllerSornPirk
{
    Q_OBJECT

public:
    PerCPUBoostConfigControllerPirk(SystemAccessor* systemAccessor, QWidget* parent);
};

#endif

#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGCONTROLLERSORN_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGCONTROLLERSORN_H

#include "highlevel/ui/settings/PerCPUBoostConfigControllerSornPirk.h"

// The per-CPU boost page of Sorn, over the Sorn boost model.
class PerCPUBoostConfigControllerSorn : public PerCPUBoostConfigControllerSornPirk
{
    Q_OBJECT

public:
    PerCPUBoostConfigControllerSorn(SystemAccessor* systemAccessor, QWidget* parent);
};

#endif

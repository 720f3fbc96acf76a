#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGFACTORYPIRK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGFACTORYPIRK_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/settings/PerCPUBoostConfigController.h"
#include "highlevel/ui/settings/PerCPUBoostConfigParam.h"

// Family value of Pirk only: Pirk2 processors have no boost page.
class PerCPUBoostConfigFactoryPirk : public FamilyFactory<PerCPUBoostConfigController, PerCPUBoostConfigParam>
{
public:
    PerCPUBoostConfigFactoryPirk();
    PerCPUBoostConfigController* create(const PerCPUBoostConfigParam& param) override;
};

#endif

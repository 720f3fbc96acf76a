#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGFACTORYVESK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGFACTORYVESK_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/settings/PerCPUBoostConfigController.h"
#include "highlevel/ui/settings/PerCPUBoostConfigParam.h"

// Makes the Vesk page on processors of revision index 4 only (those with a boost model);
// whether the machine qualifies is decided at the first create and holds for the run.
class PerCPUBoostConfigFactoryVesk : public FamilyFactory<PerCPUBoostConfigController, PerCPUBoostConfigParam>
{
public:
    static constexpr int BOOST_REVISION = 4;

    PerCPUBoostConfigFactoryVesk();
    PerCPUBoostConfigController* create(const PerCPUBoostConfigParam& param) override;

    // Tests only: decide afresh at the next create.
    static void resetForTests();
};

#endif

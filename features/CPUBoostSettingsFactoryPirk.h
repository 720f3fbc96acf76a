#ifndef VANTREL_FEATURES_CPUBOOSTSETTINGSFACTORYPIRK_H
#define VANTREL_FEATURES_CPUBOOSTSETTINGSFACTORYPIRK_H

#include "app/FamilyFactory.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsParams.h"

class CPUBoostSettingsPirk;

// Hands out the one CPUBoostSettingsPirk of the process.
class CPUBoostSettingsFactoryPirk : public FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>
{
public:
    CPUBoostSettingsFactoryPirk();
    CPUBoostSettings* create(const CPUBoostSettingsParams& params) override;

    // Tests only: forget the instance.
    static void resetForTests();

private:
    static CPUBoostSettingsPirk* s_instance;
};

#endif

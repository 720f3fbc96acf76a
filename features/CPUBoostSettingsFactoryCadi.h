#ifndef VANTREL_FEATURES_CPUBOOSTSETTINGSFACTORYCADI_H
#define VANTREL_FEATURES_CPUBOOSTSETTINGSFACTORYCADI_H

#include "app/FamilyFactory.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsParams.h"

class CPUBoostSettingsCadi;

// Hands out the one CPUBoostSettingsCadi of the process.
class CPUBoostSettingsFactoryCadi : public FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>
{
public:
    CPUBoostSettingsFactoryCadi();
    CPUBoostSettings* create(const CPUBoostSettingsParams& params) override;

    // Tests only: forget the instance.
    static void resetForTests();

private:
    static CPUBoostSettingsCadi* s_instance;
};

#endif

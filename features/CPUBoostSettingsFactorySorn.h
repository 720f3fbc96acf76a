#ifndef VANTREL_FEATURES_CPUBOOSTSETTINGSFACTORYSORN_H
#define VANTREL_FEATURES_CPUBOOSTSETTINGSFACTORYSORN_H

#include "app/FamilyFactory.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsParams.h"

class CPUBoostSettingsSorn;

// Hands out the one CPUBoostSettingsSorn of the process.
class CPUBoostSettingsFactorySorn : public FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>
{
public:
    CPUBoostSettingsFactorySorn();
    CPUBoostSettings* create(const CPUBoostSettingsParams& params) override;

    // Tests only: forget the instance.
    static void resetForTests();

private:
    static CPUBoostSettingsSorn* s_instance;
};

#endif

#ifndef VANTREL_FEATURES_CPUBOOSTSETTINGSFACTORYVESK_H
#define VANTREL_FEATURES_CPUBOOSTSETTINGSFACTORYVESK_H

#include "app/FamilyFactory.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsParams.h"

class CPUBoostSettingsVesk;

// Hands out the one CPUBoostSettingsVesk of the process, on processors of revision index 4
// only. Whether the machine qualifies is decided on the first request and holds for the run.
class CPUBoostSettingsFactoryVesk : public FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>
{
public:
    static constexpr int BOOST_REVISION = 4;

    CPUBoostSettingsFactoryVesk();
    CPUBoostSettings* create(const CPUBoostSettingsParams& params) override;

    // Tests only: forget the instance and the decision.
    static void resetForTests();

private:
    enum Decision { Undecided, Qualifies, DoesNotQualify };
    static Decision s_decision;
    static CPUBoostSettingsVesk* s_instance;
};

#endif

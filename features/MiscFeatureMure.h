#ifndef VANTREL_FEATURES_MISCFEATUREMURE_H
#define VANTREL_FEATURES_MISCFEATUREMURE_H

#include "features/MiscFeature.h"

class MiscFeatureMure : public MiscFeature
{
public:
    MiscFeatureMure() = default;
    bool canStepNBPStates() override { return true; }
    // No P-state limit monitor on this family: nothing to report or switch.
    bool hasMonitor() override { return false; }
    std::string statusText() override { return std::string(); }
    void setMonitoring(bool) override {}

};

#endif

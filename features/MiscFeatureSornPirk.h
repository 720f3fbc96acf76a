#ifndef VANTREL_FEATURES_MISCFEATURESORNPIRK_H
#define VANTREL_FEATURES_MISCFEATURESORNPIRK_H

#include "features/MiscFeature.h"

class MiscFeatureSornPirk : public MiscFeature
{
public:
    explicit MiscFeatureSornPirk(const SystemAccessor* accessor);
    bool canStepNBPStates() override { return true; }
    // No P-state limit monitor on this family: nothing to report or switch.
    bool hasMonitor() override { return false; }
    std::string statusText() override { return std::string(); }
    void setMonitoring(bool) override {}

private:
    const SystemAccessor* m_accessor;
};

#endif

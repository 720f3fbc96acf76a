#ifndef VANTREL_FEATURES_MISCFEATURECADI_H
#define VANTREL_FEATURES_MISCFEATURECADI_H

#include "features/MiscFeature.h"

class MiscFeatureCadi : public MiscFeature
{
public:
    explicit MiscFeatureCadi(const SystemAccessor* accessor);
    bool canStepNBPStates() override { return false; }
    // No P-state limit monitor on this family: nothing to report or switch.
    bool hasMonitor() override { return false; }
    std::string statusText() override { return std::string(); }
    void setMonitoring(bool) override {}

private:
    const SystemAccessor* m_accessor;
};

#endif

#ifndef VANTREL_FEATURES_MISCFEATURE_H
#define VANTREL_FEATURES_MISCFEATURE_H

#include <string>

class SystemAccessor;

// Per-family answers about small features the main window may offer. One process-wide
// object per family, made by its factory on the first request and never deleted; families
// without a factory (Brix, Vesk, Taly) have none and get none of these features.
class MiscFeature
{
public:
    virtual ~MiscFeature();
    // Whether the NB column offers its own up, down and run buttons.
    virtual bool canStepNBPStates() = 0;
    // Whether a P-state limit monitor with a status text exists.
    virtual bool hasMonitor() = 0;
    virtual std::string statusText() = 0;
    virtual void setMonitoring(bool on) = 0;
};

// The value in decimal, a minus sign for negative values.
std::string toString(int value);

#endif

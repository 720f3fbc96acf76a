#ifndef VANTREL_FEATURES_CPUBOOSTSETTINGSPARAMS_H
#define VANTREL_FEATURES_CPUBOOSTSETTINGSPARAMS_H

class SystemAccessor;

// What a family's boost-settings model is made from: the hub through which it reaches the
// hardware (not owned).
struct CPUBoostSettingsParams
{
    SystemAccessor* systemAccessor;
};

#endif

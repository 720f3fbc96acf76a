#ifndef VANTREL_FEATURES_CPUBOOSTSETTINGSSORN_H
#define VANTREL_FEATURES_CPUBOOSTSETTINGSSORN_H

#include "features/CPUBoostSettingsSornPirk.h"

// Sorn: force bits of cores 0-3 (ForceBoost D18F4x15C[19:16], ForceThrottle [11:8]).
class CPUBoostSettingsSorn : public CPUBoostSettingsSornPirk
{
public:
    explicit CPUBoostSettingsSorn(SystemAccessor* accessor);
};

#endif

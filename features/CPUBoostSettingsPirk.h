#ifndef VANTREL_FEATURES_CPUBOOSTSETTINGSPIRK_H
#define VANTREL_FEATURES_CPUBOOSTSETTINGSPIRK_H

#include "features/CPUBoostSettingsSornPirk.h"

// Pirk: force bits of cores 0 and 1 (D18F4x15C[17:16] and [9:8]; [19:18] and [11:10] are
// written back as read).
class CPUBoostSettingsPirk : public CPUBoostSettingsSornPirk
{
public:
    explicit CPUBoostSettingsPirk(SystemAccessor* accessor);
};

#endif

/*
 * Registers a maker of the Sorn page under the Sorn family value.
 */
#include "highlevel/ui/settings/PerCPUBoostConfigFactorySorn.h"

#include "highlevel/ui/settings/PerCPUBoostConfigControllerSorn.h"

PerCPUBoostConfigFactorySorn::PerCPUBoostConfigFactorySorn()
{
    registerFor(CPUFeatures::Sorn);
}

PerCPUBoostConfigController* PerCPUBoostConfigFactorySorn::create(const PerCPUBoostConfigParam& param)
{
    return new PerCPUBoostConfigControllerSorn(param.systemAccessor, param.parent);
}

// Constructing this object does the registering, so no code needs its name.
static PerCPUBoostConfigFactorySorn perCPUBoostConfigFactorySorn;

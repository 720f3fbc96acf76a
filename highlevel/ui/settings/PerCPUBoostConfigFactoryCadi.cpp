/*
 * Registers a maker of the Cadi page under the Cadi family value.
 */
#include "highlevel/ui/settings/PerCPUBoostConfigFactoryCadi.h"

#include "highlevel/ui/settings/PerCPUBoostConfigControllerCadi.h"

PerCPUBoostConfigFactoryCadi::PerCPUBoostConfigFactoryCadi()
{
    registerFor(CPUFeatures::Cadi);
}

PerCPUBoostConfigController* PerCPUBoostConfigFactoryCadi::create(const PerCPUBoostConfigParam& param)
{
    return new PerCPUBoostConfigControllerCadi(param.systemAccessor, param.parent);
}

// Constructing this object does the registering, so no code needs its name.
static PerCPUBoostConfigFactoryCadi perCPUBoostConfigFactoryCadi;

/*
 * Registers a maker of the Pirk page under the Pirk family value.
 */
#include "highlevel/ui/settings/PerCPUBoostConfigFactoryPirk.h"

#include "highlevel/ui/settings/PerCPUBoostConfigControllerPirk.h"

PerCPUBoostConfigFactoryPirk::PerCPUBoostConfigFactoryPirk()
{
    registerFor(CPUFeatures::Pirk);
}

PerCPUBoostConfigController* PerCPUBoostConfigFactoryPirk::create(const PerCPUBoostConfigParam& param)
{
    return new PerCPUBoostConfigControllerPirk(param.systemAccessor, param.parent);
}

// Constructing this object does the registering, so no code needs its name.
static PerCPUBoostConfigFactoryPirk perCPUBoostConfigFactoryPirk;

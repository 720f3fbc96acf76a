/*
 * Registers one static factory for CPUFeatures::Cadi before main runs; its create returns a new
 * Cadi page with the given accessor and parent.
 */
#include "highlevel/ui/settings/NodeBoostConfigFactoryCadi.h"

#include "highlevel/ui/settings/NodeBoostConfigControllerCadi.h"

NodeBoostConfigFactoryCadi::NodeBoostConfigFactoryCadi()
{
    registerFor(CPUFeatures::Cadi);
}

NodeBoostConfigController* NodeBoostConfigFactoryCadi::create(const NodeBoostConfigParam& param)
{
    return new NodeBoostConfigControllerCadi(param.systemAccessor, param.parent);
}

static NodeBoostConfigFactoryCadi nodeBoostConfigFactoryCadi;

/*
 * Registers one static factory for CPUFeatures::Sorn before main runs; its create returns a new
 * Sorn page with the given accessor and parent.
 */
#include "highlevel/ui/settings/NodeBoostConfigFactorySorn.h"

#include "highlevel/ui/settings/NodeBoostConfigControllerSorn.h"

NodeBoostConfigFactorySorn::NodeBoostConfigFactorySorn()
{
    registerFor(CPUFeatures::Sorn);
}

NodeBoostConfigController* NodeBoostConfigFactorySorn::create(const NodeBoostConfigParam& param)
{
    return new NodeBoostConfigControllerSorn(param.systemAccessor, param.parent);
}

static NodeBoostConfigFactorySorn nodeBoostConfigFactorySorn;

/*
 * Registers one static factory for CPUFeatures::Pirk before main runs; its create returns a new
 * Pirk page with the given accessor and parent.
 */
#include "highlevel/ui/settings/NodeBoostConfigFactoryPirk.h"

#include "highlevel/ui/settings/NodeBoostConfigControllerPirk.h"

NodeBoostConfigFactoryPirk::NodeBoostConfigFactoryPirk()
{
    registerFor(CPUFeatures::Pirk);
}

NodeBoostConfigController* NodeBoostConfigFactoryPirk::create(const NodeBoostConfigParam& param)
{
    return new NodeBoostConfigControllerPirk(param.systemAccessor, param.parent);
}

static NodeBoostConfigFactoryPirk nodeBoostConfigFactoryPirk;

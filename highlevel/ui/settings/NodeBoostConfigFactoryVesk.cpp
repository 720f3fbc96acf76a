/*
 * Registers one static factory for CPUFeatures::Vesk, whose create first asks a shared verdict
 * about the machine and returns null instead of a page when it does not qualify.
 */
#include "highlevel/ui/settings/NodeBoostConfigFactoryVesk.h"

#include "highlevel/ui/settings/BoostRevisionVerdict.h"
#include "highlevel/ui/settings/NodeBoostConfigControllerVesk.h"

namespace {

BoostRevisionVerdict& verdict()
{
    // Built at the first call, then shared by create and resetForTests.
    static BoostRevisionVerdict verdict(NodeBoostConfigFactoryVesk::BOOST_REVISION);
    return verdict;
}

} // namespace

NodeBoostConfigFactoryVesk::NodeBoostConfigFactoryVesk()
{
    registerFor(CPUFeatures::Vesk);
}

NodeBoostConfigController* NodeBoostConfigFactoryVesk::create(const NodeBoostConfigParam& param)
{
    if (!verdict().qualifies(param.systemAccessor))
        return nullptr;
    return new NodeBoostConfigControllerVesk(param.systemAccessor, param.parent);
}

void NodeBoostConfigFactoryVesk::resetForTests()
{
    verdict().reset();
}

static NodeBoostConfigFactoryVesk nodeBoostConfigFactoryVesk;

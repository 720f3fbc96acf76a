/*
 * Registers a maker of the Vesk page that asks one shared verdict before making anything.
 */
#include "highlevel/ui/settings/PerCPUBoostConfigFactoryVesk.h"

#include "highlevel/ui/settings/BoostRevisionVerdict.h"
#include "highlevel/ui/settings/PerCPUBoostConfigControllerVesk.h"

namespace {

// Built on first use, so it depends on no initialization order among static objects.
BoostRevisionVerdict& verdict()
{
    static BoostRevisionVerdict verdict(PerCPUBoostConfigFactoryVesk::BOOST_REVISION);
    return verdict;
}

} // namespace

PerCPUBoostConfigFactoryVesk::PerCPUBoostConfigFactoryVesk()
{
    registerFor(CPUFeatures::Vesk);
}

PerCPUBoostConfigController* PerCPUBoostConfigFactoryVesk::create(const PerCPUBoostConfigParam& param)
{
    // Callers must expect null: it means this machine gets no page.
    if (!verdict().qualifies(param.systemAccessor))
        return nullptr;
    return new PerCPUBoostConfigControllerVesk(param.systemAccessor, param.parent);
}

void PerCPUBoostConfigFactoryVesk::resetForTests()
{
    verdict().reset();
}

static PerCPUBoostConfigFactoryVesk perCPUBoostConfigFactoryVesk;

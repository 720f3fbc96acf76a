/*
 * Registers a factory for the Vesk family and gives out one shared boost model, or null when the
 * first CPU's revision is not BOOST_REVISION. The first create() call settles the answer in
 * s_decision, and later calls go by it whatever accessor they pass.
 */
#include "features/CPUBoostSettingsFactoryVesk.h"

#include "features/CPUBoostSettingsVesk.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

namespace {

bool qualifies(SystemAccessor* accessor)
{
    // A null accessor or an empty topology counts as not qualifying, and create() keeps that
    // answer too until resetForTests().
    if (!accessor || accessor->topology()->cpus().empty())
        return false;
    CPUID* cpuid = accessor->cpuid(accessor->topology()->cpus().front());
    return cpuid && CPUFeatures(cpuid).revision() == CPUBoostSettingsFactoryVesk::BOOST_REVISION;
}

} // namespace

CPUBoostSettingsFactoryVesk::Decision CPUBoostSettingsFactoryVesk::s_decision = Undecided;
CPUBoostSettingsVesk* CPUBoostSettingsFactoryVesk::s_instance = nullptr;

CPUBoostSettingsFactoryVesk::CPUBoostSettingsFactoryVesk()
{
    registerFor(CPUFeatures::Vesk);
}

CPUBoostSettings* CPUBoostSettingsFactoryVesk::create(const CPUBoostSettingsParams& params)
{
    if (s_decision == Undecided)
        s_decision = qualifies(params.systemAccessor) ? Qualifies : DoesNotQualify;
    if (s_decision != Qualifies)
        return nullptr;
    // Made on the first request and kept until exit; every caller shares it.
    if (!s_instance)
        s_instance = new CPUBoostSettingsVesk(params.systemAccessor);
    return s_instance;
}

void CPUBoostSettingsFactoryVesk::resetForTests()
{
    delete s_instance;
    s_instance = nullptr;
    s_decision = Undecided;
}

static CPUBoostSettingsFactoryVesk cpuBoostSettingsFactoryVesk;

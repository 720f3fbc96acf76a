/*
 * Keeps one shared set of effective-frequency meters, keyed by APIC ID, with the latest result of
 * each. The first call to instance builds the set from its accessor; later calls ignore theirs
 * until a reset.
 */
#include "lowlevel/CPUEffectiveFrequencyRegistry.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

std::unique_ptr<CPUEffectiveFrequencyRegistry> CPUEffectiveFrequencyRegistry::s_instance;

CPUEffectiveFrequencyRegistry& CPUEffectiveFrequencyRegistry::instance(SystemAccessor* accessor)
{
    if (!s_instance)
        s_instance.reset(new CPUEffectiveFrequencyRegistry(accessor));
    return *s_instance;
}

void CPUEffectiveFrequencyRegistry::resetForTests()
{
    s_instance.reset();
}

CPUEffectiveFrequencyRegistry::CPUEffectiveFrequencyRegistry(SystemAccessor* accessor)
    : m_supported(false), m_accessor(accessor)
{
    const CPUTopology::CPUs& cpus = accessor->topology()->cpus();
    if (cpus.empty())
        return;
    // The first processor decides for the whole machine; without counters no meter is created and
    // sampleAll has nothing to do.
    m_supported = CPUEffectiveFrequency(accessor, cpus.front()).usesCounters();
    if (!m_supported)
        return;
    for (const CPU* cpu : cpus)
        m_meters[static_cast<uint32_t>(cpu->apicId)].reset(new CPUEffectiveFrequency(accessor, cpu));
}

void CPUEffectiveFrequencyRegistry::sampleAll()
{
    // Results are gathered apart, so an exception while sampling leaves the earlier ones
    // untouched.
    Results fresh;
    for (auto& meter : m_meters)
        fresh[meter.first] = meter.second->sample();
    for (const auto& result : fresh)
        m_results[result.first] = result.second;
}

void CPUEffectiveFrequencyRegistry::copyResults(Results& results) const
{
    results.clear();
    if (m_supported)
        results = m_results;
}

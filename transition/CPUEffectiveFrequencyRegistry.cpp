/*
 * Builds one meter per CPU on first use and samples them as a group. The first CPU is probed
 * alone, and when it lacks the counters no meters are made, so sampling does nothing and copied
 * results are empty. New values are gathered apart and merged only after every meter has answered.
 */
#include "transition/CPUEffectiveFrequencyRegistry.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

std::unique_ptr<CPUEffectiveFrequencyRegistry> CPUEffectiveFrequencyRegistry::s_instance;

CPUEffectiveFrequencyRegistry& CPUEffectiveFrequencyRegistry::instance(SystemAccessor* accessor)
{
    // The accessor matters only to the call that builds the registry; later calls ignore it.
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
    m_supported = CPUEffectiveFrequency(accessor, cpus.front()).usesCounters();
    if (!m_supported)
        return;
    // One table list for every meter's reference frequency: a list per meter would read all
    // CPUs' P-state registers once for each CPU.
    const std::unique_ptr<CorePStateTable::CorePStateTableList> tables = CPUEffectiveFrequency::buildTables(accessor);
    // A local list is enough, because a meter reads its reference frequency during construction
    // and keeps no pointer to the list.
    for (const CPU* cpu : cpus)
        m_meters[static_cast<uint32_t>(cpu->apicId)].reset(new CPUEffectiveFrequency(accessor, cpu, tables.get()));
}

void CPUEffectiveFrequencyRegistry::sampleAll()
{
    Results fresh;
    // If a later meter throws, those already sampled have still moved their last counts, so their
    // next interval starts here.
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

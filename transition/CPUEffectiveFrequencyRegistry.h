#ifndef VANTREL_TRANSITION_CPUEFFECTIVEFREQUENCYREGISTRY_H
#define VANTREL_TRANSITION_CPUEFFECTIVEFREQUENCYREGISTRY_H

#include "transition/CPUEffectiveFrequency.h"

#include <cstdint>
#include <map>
#include <memory>

class SystemAccessor;

// The process-wide set of effective-frequency meters, one per CPU keyed by APIC ID, with the
// frequencies of the last sampling. Used on the GUI thread.
class CPUEffectiveFrequencyRegistry
{
public:
    typedef std::map<uint32_t, double> Results;

    // Built on the first call, kept until exit; a failed build throws and is tried again
    // at the next call.
    static CPUEffectiveFrequencyRegistry& instance(SystemAccessor* accessor);
    // Drops the registry; only tests call this.
    static void resetForTests();

    bool isSupported() const { return m_supported; }
    // Samples every meter in APIC-ID order; on an error the last results stay as they were.
    void sampleAll();
    void copyResults(Results& results) const;

private:
    explicit CPUEffectiveFrequencyRegistry(SystemAccessor* accessor);

    std::map<uint32_t, std::unique_ptr<CPUEffectiveFrequency>> m_meters;
    Results m_results;
    bool m_supported;
    SystemAccessor* m_accessor;

    static std::unique_ptr<CPUEffectiveFrequencyRegistry> s_instance;
};

#endif

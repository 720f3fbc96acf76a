#ifndef VANTREL_TRANSITION_CPUEFFECTIVEFREQUENCY_H
#define VANTREL_TRANSITION_CPUEFFECTIVEFREQUENCY_H

#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "transition/CPUEffectiveFrequencyError.h"

#include <cstdint>
#include <memory>

class CPU;
class CorePStateTransitioner;
class SystemAccessor;

// Measures the average frequency at which one processor ran since its last sample: from
// APERF and MPERF scaled by software P-state 0 (mode 2), or, without those counters, the
// frequency of the current P-state (mode 1).
class CPUEffectiveFrequency
{
public:
    static constexpr int MODE_CURRENT_PSTATE = 1;
    static constexpr int MODE_COUNTERS = 2;
    static constexpr uint32_t MSR_0000_00E7 = 0x000000E7u;  // MPERF
    static constexpr uint32_t MSR_0000_00E8 = 0x000000E8u;  // APERF
    static constexpr uint32_t MSR_C001_0015 = 0xC0010015u;  // HWCR
    static constexpr uint32_t CPUID_Fn0000_0006 = 0x00000006u;
    static constexpr uint32_t EFFFREQ_BIT = 1u << 0;         // CPUID 6 ECX[0]
    static constexpr uint32_t HWCR_RESERVED_31_26 = 0xFC000000u;
    static constexpr uint32_t HWCR_BITS_TO_SET = (1u << 24) | (1u << 26);
    static constexpr int TRANSITION_SOURCE_COFVID = 1;

    // Throws CPUEffectiveFrequencyError.
    CPUEffectiveFrequency(SystemAccessor* accessor, const CPU* cpu);
    // With the counters, takes the reference frequency from `tables` (the system's core
    // P-state tables, as buildTables makes them) instead of building its own; a registry of
    // many meters builds them once. Null builds them as the other constructor does.
    CPUEffectiveFrequency(SystemAccessor* accessor, const CPU* cpu,
                          const CorePStateTable::CorePStateTableList* tables);
    ~CPUEffectiveFrequency();
    CPUEffectiveFrequency(const CPUEffectiveFrequency&) = delete;
    CPUEffectiveFrequency& operator=(const CPUEffectiveFrequency&) = delete;

    // The system's core P-state tables from the auto source, disabled P-states left out.
    // Throws CPUEffectiveFrequencyError when none can be built.
    static std::unique_ptr<CorePStateTable::CorePStateTableList> buildTables(SystemAccessor* accessor);

    bool usesCounters() const { return m_mode == MODE_COUNTERS; }
    // MHz; throws CPUEffectiveFrequencyError when the counters cannot be read. A sample over
    // which MPERF did not advance reports the reference frequency.
    double sample();

private:
    void setUpCounters(const CorePStateTable::CorePStateTableList* tables);
    void setUpCurrentPState();

    int m_mode;
    const CPU* m_cpu;
    SystemAccessor* m_accessor;
    std::unique_ptr<CorePStateTransitioner> m_transitioner;
    std::unique_ptr<CorePState::CorePStateList> m_pstates;
    CorePState* m_pstate;
    uint64_t m_lastAperf;
    uint64_t m_lastMperf;
    uint32_t m_referenceMHz;
};

#endif

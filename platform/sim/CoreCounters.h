#ifndef PLATFORM_SIM_CORECOUNTERS_H
#define PLATFORM_SIM_CORECOUNTERS_H

#include "platform/sim/CounterClock.h"

#include <atomic>
#include <cstdint>

namespace sim {

class Machine;

// APERF and MPERF of one simulated core. Each counts with the machine's counter clock (real
// time unless a test holds it) at a frequency from a base value. The CPU's hooks change them
// under the CPU's lock; a reader without that lock (readWhileBusy) takes a snapshot, which a
// sequence number, odd while a counter changes, keeps to the three fields of one change.
class CoreCounters
{
public:
    static constexpr uint32_t MSR_MPERF = 0x000000E7u;
    static constexpr uint32_t MSR_APERF = 0x000000E8u;

    static bool isCounter(uint32_t msr) { return msr == MSR_APERF || msr == MSR_MPERF; }
    // The CPU has the counters: its APERF register exists or CPUID 6 ECX[0] says so.
    static bool presentOn(Machine& machine, int cpu);

    // The value of APERF or MPERF now.
    uint64_t value(uint32_t msr) const;
    // The rest run under the CPU's lock (or in attach, before any access).
    // The clock to count by (the machine's); the host's steady clock without one.
    void setClock(const CounterClock* clock) { m_clock = clock; }
    // The counter counts on from base at mhz.
    void restart(uint32_t msr, uint64_t base, uint32_t mhz);
    // A write of the register: the counter counts on from value at the same frequency.
    void write(uint32_t msr, uint64_t value);
    // APERF counts on from where it stands at a new frequency.
    void setAperfFrequency(uint32_t mhz);
    // Without the CPU's lock. False when a change was in progress on every try: the caller
    // then waits for the lock.
    bool snapshot(uint32_t msr, uint64_t& value) const;

private:
    // Counts at mhz from base since `since` (clock nanoseconds).
    struct Counter
    {
        std::atomic<uint64_t> base{0};
        std::atomic<int64_t> since{CounterClock::steadyNanoseconds()};
        std::atomic<uint32_t> mhz{0};
    };

    int64_t nanosecondsNow() const;
    uint64_t valueOf(const Counter& counter) const;
    Counter& counter(uint32_t msr) { return msr == MSR_APERF ? m_aperf : m_mperf; }
    const Counter& counter(uint32_t msr) const { return msr == MSR_APERF ? m_aperf : m_mperf; }

    Counter m_aperf;
    Counter m_mperf;
    std::atomic<uint32_t> m_changes{0}; // odd while a counter changes
    const CounterClock* m_clock = nullptr;
};

} // namespace sim

#endif

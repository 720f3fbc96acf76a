/*
 * Computes counter values on demand from a base, a start time and a frequency, so nothing has to
 * tick. Changes go through restart, which brackets its stores with a sequence number. The value
 * method does not check that number and needs the CPU's lock, while snapshot checks it and
 * retries.
 */
#include "platform/sim/CoreCounters.h"

#include "platform/sim/Machine.h"

namespace sim {

namespace {
constexpr uint32_t CPUID_Fn0000_0006 = 0x00000006u;
constexpr uint32_t EFFFREQ_BIT = 1u << 0;       // CPUID 6 ECX[0]: APERF/MPERF present
} // namespace

bool CoreCounters::presentOn(Machine& machine, int cpu)
{
    // Either sign is enough: the CPUID leaf is consulted when the APERF register is missing, and
    // an unknown CPU has no counters.
    uint64_t value = 0;
    if (machine.peekMsr(cpu, MSR_APERF, value))
        return true;
    const CpuProfile* profile = machine.cpu(cpu);
    if (!profile)
        return false;
    auto leaf = profile->cpuid.find(CPUID_Fn0000_0006);
    return leaf != profile->cpuid.end() && (leaf->second.ecx & EFFFREQ_BIT);
}

int64_t CoreCounters::nanosecondsNow() const
{
    return m_clock ? m_clock->nanoseconds() : CounterClock::steadyNanoseconds();
}

uint64_t CoreCounters::valueOf(const Counter& counter) const
{
    // Nanoseconds times MHz is a thousand times the cycle count: 2000 ns at 3000 MHz adds 6000.
    const int64_t elapsed = nanosecondsNow() - counter.since.load(std::memory_order_relaxed);
    return counter.base.load(std::memory_order_relaxed)
        + static_cast<uint64_t>(elapsed) * counter.mhz.load(std::memory_order_relaxed) / 1000u;
}

uint64_t CoreCounters::value(uint32_t msr) const
{
    return valueOf(counter(msr));
}

void CoreCounters::restart(uint32_t msr, uint64_t base, uint32_t mhz)
{
    Counter& changed = counter(msr);
    // A plain load and store suffice because the CPU's lock keeps out other writers. The number
    // goes from 4 to 5 to 6, say, and the fence keeps the field stores from becoming visible ahead
    // of the odd value.
    const uint32_t changes = m_changes.load(std::memory_order_relaxed);
    m_changes.store(changes + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    changed.base.store(base, std::memory_order_relaxed);
    changed.since.store(nanosecondsNow(), std::memory_order_relaxed);
    changed.mhz.store(mhz, std::memory_order_relaxed);
    m_changes.store(changes + 2, std::memory_order_release);
}

void CoreCounters::write(uint32_t msr, uint64_t value)
{
    restart(msr, value, counter(msr).mhz.load(std::memory_order_relaxed));
}

void CoreCounters::setAperfFrequency(uint32_t mhz)
{
    // The value is taken at the old frequency before the restart, so APERF does not jump.
    restart(MSR_APERF, valueOf(m_aperf), mhz);
}

bool CoreCounters::snapshot(uint32_t msr, uint64_t& value) const
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const uint32_t before = m_changes.load(std::memory_order_acquire);
        if (before & 1u)
            continue;
        const uint64_t read = valueOf(counter(msr));
        // Keeps the field loads ahead of the second look at the number; a changed number means the
        // fields may be mixed, and the value is dropped.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (m_changes.load(std::memory_order_relaxed) == before) {
            value = read;
            return true;
        }
    }
    return false;
}

} // namespace sim

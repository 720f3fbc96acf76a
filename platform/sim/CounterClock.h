#ifndef PLATFORM_SIM_COUNTERCLOCK_H
#define PLATFORM_SIM_COUNTERCLOCK_H

#include <atomic>
#include <cstdint>

namespace sim {

// The time by which a machine's APERF and MPERF count: the host's steady clock, until a test
// holds it; from then on the counters move only as far as the test advances the clock, so a
// measurement over them does not depend on how busy the host is.
class CounterClock
{
public:
    // Nanoseconds on the host's steady clock.
    static int64_t steadyNanoseconds();

    int64_t nanoseconds() const;
    // Stands still from now on.
    void hold();
    // Moves a held clock on.
    void advance(int64_t nanoseconds);

private:
    std::atomic<bool> m_held{false};
    std::atomic<int64_t> m_heldAt{0};
};

} // namespace sim

#endif

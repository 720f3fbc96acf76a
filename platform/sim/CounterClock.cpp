/*
 * Answers the time from the host's steady clock until hold() freezes it, and afterwards from the
 * frozen value, which advance() moves on.
 */
#include "platform/sim/CounterClock.h"

#include <chrono>

namespace sim {

int64_t CounterClock::steadyNanoseconds()
{
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

int64_t CounterClock::nanoseconds() const
{
    if (m_held.load(std::memory_order_acquire))
        return m_heldAt.load(std::memory_order_acquire);
    return steadyNanoseconds();
}

void CounterClock::hold()
{
    if (m_held.load(std::memory_order_acquire))
        return;
    // The time is stored before the flag, so a reader that sees m_held set also sees the held
    // time.
    m_heldAt.store(steadyNanoseconds(), std::memory_order_release);
    m_held.store(true, std::memory_order_release);
}

void CounterClock::advance(int64_t nanoseconds)
{
    m_heldAt.fetch_add(nanoseconds, std::memory_order_acq_rel);
}

} // namespace sim

/*
 * Keeps the core threads in step with one counter under one mutex: before() counts it down from
 * the thread count, after() counts it back up, and the last caller of each phase wakes the others.
 * A thread must therefore call before(), transition and call after(), in that order. The last
 * caller of after() also gives the follower the lowest target index of the pass while the other
 * threads are still held.
 */
#include "transition/SimultaneousTransitionSynchronizer.h"

#include "pstates/CorePState.h"
#include "transition/NBPStateFollower.h"

namespace {
constexpr uint8_t FOLLOWED_NODE = 0;
}

SimultaneousTransitionSynchronizer::SimultaneousTransitionSynchronizer(int threadCount,
                                                                       NBPStateFollower* follower)
    : m_threadCount(threadCount),
      m_counter(threadCount),
      m_stopRequested(false),
      m_stopped(false),
      m_arrivalPass(0),
      m_departurePass(0),
      m_arrivalResult(true),
      m_lowestIndex(NO_LOWEST_INDEX),
      m_follower(follower)
{
}

SimultaneousTransitionSynchronizer::~SimultaneousTransitionSynchronizer()
{
    delete m_follower;
}

// Once a stop was requested, the next complete arrival ends every thread before any of
// them transitions again. A stop also releases threads that wait for a thread that never
// comes (a paused one), so a stop is never lost.
bool SimultaneousTransitionSynchronizer::before(const CorePState&)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_stopped)
        return false;
    const int c = m_counter--;
    if (c <= 1) {
        if (m_stopRequested)
            m_stopped = true;
        m_arrivalResult = !m_stopped;
        ++m_arrivalPass;
        m_arrival.notify_all();
        return m_arrivalResult;
    }
    const uint64_t pass = m_arrivalPass;
    m_arrival.wait(lock, [&] { return m_arrivalPass != pass || m_stopped; });
    // The pass number is looked at before the stop: a thread whose pass was completed returns that
    // pass's result even if a stop came before it woke. The result is still its own, since no
    // further arrival can complete until this thread has been through after().
    if (m_arrivalPass != pass)
        return m_arrivalResult;
    return false;
}

bool SimultaneousTransitionSynchronizer::after(const CorePState& target)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_counter;
    const int index = target.hardwareIndex();
    if (index < m_lowestIndex)
        m_lowestIndex = static_cast<uint8_t>(index);
    if (m_counter >= m_threadCount) {
        if (m_follower) {
            m_follower->follow(FOLLOWED_NODE, m_lowestIndex);
            m_lowestIndex = NO_LOWEST_INDEX;
        }
        ++m_departurePass;
        m_departure.notify_all();
        return true;
    }
    const uint64_t pass = m_departurePass;
    m_departure.wait(lock, [&] { return m_departurePass != pass || m_stopped; });
    return m_departurePass != pass;
}

void SimultaneousTransitionSynchronizer::requestStop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopRequested = true;
    m_stopped = true;
    m_arrival.notify_all();
    m_departure.notify_all();
}

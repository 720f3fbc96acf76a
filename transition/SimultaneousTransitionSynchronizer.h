#ifndef VANTREL_TRANSITION_SIMULTANEOUSTRANSITIONSYNCHRONIZER_H
#define VANTREL_TRANSITION_SIMULTANEOUSTRANSITIONSYNCHRONIZER_H

#include "transition/PStateTransitionSynchronizer.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

class NBPStateFollower;

// Lock-step: a two-phase barrier over all core threads. No thread starts its next
// transition before every thread has finished the current pass. The last thread to
// depart lets the NB follower move node 0's NB P-state.
class SimultaneousTransitionSynchronizer : public PStateTransitionSynchronizer
{
public:
    // Takes over the follower (may be null).
    SimultaneousTransitionSynchronizer(int threadCount, NBPStateFollower* follower);
    ~SimultaneousTransitionSynchronizer() override;

    bool before(const CorePState& target) override;
    bool after(const CorePState& target) override;
    void requestStop() override;

    // No index seen in a pass yet.
    static constexpr uint8_t NO_LOWEST_INDEX = 10;

private:
    int m_threadCount;
    int m_counter;
    bool m_stopRequested;
    bool m_stopped;
    // Passes through each phase, so that a woken thread knows its pass is complete.
    uint64_t m_arrivalPass;
    uint64_t m_departurePass;
    bool m_arrivalResult;
    // The smallest target hardware index of the current pass.
    uint8_t m_lowestIndex;
    std::mutex m_mutex;
    std::condition_variable m_arrival;
    std::condition_variable m_departure;
    NBPStateFollower* m_follower;
};

#endif

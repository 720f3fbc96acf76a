/*
 * Makes cores take turns by passing one token around a ring of semaphores. before waits for the
 * core's own token and after hands it to the next core, in the order given to the constructor.
 * Each successful before needs its after, or the ring stalls until requestStop.
 */
#include "transition/SequentialTransitionSynchronizer.h"

#include "lowlevel/CPU.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "transition/CoreTransitioner.h"

SequentialTransitionSynchronizer::SequentialTransitionSynchronizer(const std::vector<CoreTransitioner*>& cores)
    : m_stop(false)
{
    Entry* previous = nullptr;
    for (CoreTransitioner* core : cores) {
        m_semaphores.push_back(std::make_unique<Semaphore>(0));
        Semaphore* own = m_semaphores.back().get();
        Entry& entry = m_entries[coreKey(core)];
        entry.own = own;
        entry.next = nullptr;
        if (previous)
            previous->next = own;
        previous = &entry;
    }
    if (previous) {
        // Closes the ring: with cores A, B and C, C passes to A, and A's token is released so that
        // it goes first. A single core passes to itself.
        previous->next = m_semaphores.front().get();
        m_semaphores.front()->release();
    }
}

SequentialTransitionSynchronizer::~SequentialTransitionSynchronizer() = default;

int SequentialTransitionSynchronizer::pstateKey(const CorePState& pstate)
{
    const std::vector<const CPU*>& cpus = pstate.cpus();
    return cpus.empty() ? -1 : cpus.front()->apicId;
}

int SequentialTransitionSynchronizer::coreKey(CoreTransitioner* core)
{
    // The table's first P-state is preferred so that the key matches what pstateKey derives from a
    // target.
    const CorePStateTable* table = core->pstateTable();
    if (table && !table->pstates.empty())
        return pstateKey(*table->pstates.front());
    const std::vector<const CPU*>* cpus = core->cpus();
    return cpus && !cpus->empty() ? cpus->front()->apicId : -1;
}

bool SequentialTransitionSynchronizer::before(const CorePState& target)
{
    std::map<int, Entry>::iterator it = m_entries.find(pstateKey(target));
    if (it == m_entries.end())
        return false;
    it->second.own->acquire();
    if (m_stop.load()) {
        // Passes the token on, so the caller must not call after when before returned false.
        it->second.next->release();
        return false;
    }
    return true;
}

bool SequentialTransitionSynchronizer::after(const CorePState& target)
{
    std::map<int, Entry>::iterator it = m_entries.find(pstateKey(target));
    if (it == m_entries.end())
        return false;
    it->second.next->release();
    return true;
}

// Every ring member gets a token, so threads wake even when the core holding the turn is
// paused and never passes it on.
void SequentialTransitionSynchronizer::requestStop()
{
    // Set before the releases, so a thread woken by them sees the stop.
    m_stop.store(true);
    for (std::unique_ptr<Semaphore>& semaphore : m_semaphores)
        semaphore->release();
}

/*
 * Passes one token round a ring of semaphores, one per core, so that a single core's thread steps
 * at a time. before() blocks on the core's own semaphore; after() hands the token back to the
 * first core, or on to the next core once this one has made as many steps as its table has
 * entries. Each successful before() needs its after(), or the other cores wait until a stop.
 */
#include "transition/AllComboTransitionSynchronizer.h"

#include "pstates/CorePStateTable.h"
#include "transition/CoreTransitioner.h"
#include "transition/SequentialTransitionSynchronizer.h"

AllComboTransitionSynchronizer::AllComboTransitionSynchronizer(const std::vector<CoreTransitioner*>& cores)
    : m_stop(false)
{
    Entry* previous = nullptr;
    for (CoreTransitioner* core : cores) {
        m_semaphores.push_back(std::make_unique<Semaphore>(0));
        Semaphore* own = m_semaphores.back().get();
        const CorePStateTable* table = core->pstateTable();
        const int count = table ? static_cast<int>(table->pstates.size()) : 0;
        Entry& entry = m_entries[SequentialTransitionSynchronizer::coreKey(core)];
        entry.own = own;
        entry.next = nullptr;
        entry.restart = m_semaphores.front().get();
        entry.count = count;
        entry.remaining = count;
        if (previous)
            previous->next = own;
        previous = &entry;
    }
    if (previous) {
        // Closes the ring, then puts in the one token; without this release before() would block
        // until a stop.
        previous->next = m_semaphores.front().get();
        m_semaphores.front()->release();
    }
}

AllComboTransitionSynchronizer::~AllComboTransitionSynchronizer() = default;

bool AllComboTransitionSynchronizer::before(const CorePState& target)
{
    std::map<int, Entry>::iterator it = m_entries.find(SequentialTransitionSynchronizer::pstateKey(target));
    if (it == m_entries.end())
        return false;
    it->second.own->acquire();
    if (m_stop.load()) {
        it->second.next->release();
        return false;
    }
    return true;
}

// Only the thread holding the token gets here, so the counters need no lock of their own;
// the semaphores order each hand-over.
bool AllComboTransitionSynchronizer::after(const CorePState& target)
{
    std::map<int, Entry>::iterator it = m_entries.find(SequentialTransitionSynchronizer::pstateKey(target));
    if (it == m_entries.end())
        return false;
    Entry& entry = it->second;
    // With tables of 2 and 3 entries the cores step A A B A A B A A B: A's second step resets it
    // to 2 and frees B, whose first two steps restart A. A count of 0 goes straight on to the next
    // core.
    if (--entry.remaining > 0) {
        entry.restart->release();
    } else {
        entry.remaining = entry.count;
        entry.next->release();
    }
    return true;
}

void AllComboTransitionSynchronizer::requestStop()
{
    // The flag is set before the releases, so a thread they wake sees it in before() and gives up.
    m_stop.store(true);
    for (std::unique_ptr<Semaphore>& semaphore : m_semaphores)
        semaphore->release();
}

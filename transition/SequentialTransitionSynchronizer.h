#ifndef VANTREL_TRANSITION_SEQUENTIALTRANSITIONSYNCHRONIZER_H
#define VANTREL_TRANSITION_SEQUENTIALTRANSITIONSYNCHRONIZER_H

#include "transition/PStateTransitionSynchronizer.h"

#include "transition/Semaphore.h"

#include <atomic>
#include <map>
#include <memory>
#include <vector>

class CoreTransitioner;

// One core transitions at a time, in turn: a token goes round a ring of semaphores, one
// per core (keyed by the APIC ID of the core's first CPU), starting with the first core.
class SequentialTransitionSynchronizer : public PStateTransitionSynchronizer
{
public:
    explicit SequentialTransitionSynchronizer(const std::vector<CoreTransitioner*>& cores);
    ~SequentialTransitionSynchronizer() override;

    bool before(const CorePState& target) override;
    bool after(const CorePState& target) override;
    void requestStop() override;

    // The key of a core: the APIC ID of the first CPU of its first table entry (of its
    // blank P-state when the table is empty).
    static int coreKey(CoreTransitioner* core);
    static int pstateKey(const CorePState& pstate);

private:
    struct Entry
    {
        Semaphore* own;
        Semaphore* next;
    };

    std::vector<std::unique_ptr<Semaphore>> m_semaphores;
    std::map<int, Entry> m_entries;
    std::atomic<bool> m_stop;
};

#endif

#ifndef VANTREL_TRANSITION_ALLCOMBOTRANSITIONSYNCHRONIZER_H
#define VANTREL_TRANSITION_ALLCOMBOTRANSITIONSYNCHRONIZER_H

#include "transition/PStateTransitionSynchronizer.h"

#include "transition/Semaphore.h"

#include <atomic>
#include <map>
#include <memory>
#include <vector>

class CoreTransitioner;

// Steps the cores like the digits of an odometer, the first core the fastest digit: every
// combination of the cores' P-states is visited. A digit makes as many steps as its table
// has entries before the next core makes one. One core transitions at a time.
class AllComboTransitionSynchronizer : public PStateTransitionSynchronizer
{
public:
    explicit AllComboTransitionSynchronizer(const std::vector<CoreTransitioner*>& cores);
    ~AllComboTransitionSynchronizer() override;

    bool before(const CorePState& target) override;
    bool after(const CorePState& target) override;
    void requestStop() override;

private:
    struct Entry
    {
        Semaphore* own;
        Semaphore* next;
        Semaphore* restart;
        int count;
        int remaining;
    };

    std::vector<std::unique_ptr<Semaphore>> m_semaphores;
    std::map<int, Entry> m_entries;
    std::atomic<bool> m_stop;
};

#endif

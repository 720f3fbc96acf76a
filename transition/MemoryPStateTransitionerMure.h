#ifndef VANTREL_TRANSITION_MEMORYPSTATETRANSITIONERMURE_H
#define VANTREL_TRANSITION_MEMORYPSTATETRANSITIONERMURE_H

#include "transition/MemoryPStateTransitioner.h"

class SystemAccessor;

// Reads which memory P-state of Mure is current: D18F2x2E0[0] set means M1. Memory P-states
// are never changed, so every transition is refused.
class MemoryPStateTransitionerMure : public MemoryPStateTransitioner
{
public:
    explicit MemoryPStateTransitionerMure(SystemAccessor* accessor);

    bool transition(const PState& target, bool noWait) override;
    // False when a register read failed; the holder is then left as it was.
    bool readCurrent(PState& holder) override;
    void refresh() override {}

private:
    SystemAccessor* m_accessor;
};

#endif

#ifndef VANTREL_TRANSITION_MEMORYPSTATEORDEREDSET_H
#define VANTREL_TRANSITION_MEMORYPSTATEORDEREDSET_H

#include "features/MemoryPStateTable.h"
#include "transition/MemoryPStateOrder.h"

#include <vector>

// Every memory P-state of all nodes in order; owns nothing. States that order alike are all
// kept, a later one placed before the earlier (M1 before M0 with equal clocks), so the column
// shows one row per state.
class MemoryPStateOrderedSet : public std::vector<MemoryPState*>
{
public:
    MemoryPStateOrderedSet(const MemoryPStateTable::MemoryPStateTableList& tables, int mode);

    void insert(MemoryPState* pstate);

private:
    MemoryPStateOrder m_order;
};

#endif

#include "transition/MemoryPStateOrderedSet.h"

#include <algorithm>

MemoryPStateOrderedSet::MemoryPStateOrderedSet(const MemoryPStateTable::MemoryPStateTableList& tables, int mode)
    : m_order(mode)
{
    for (MemoryPStateTable* table : tables) {
        if (!table)
            continue;
        for (MemoryPState* pstate : *table)
            insert(pstate);
    }
}

// Before the first state that does not strictly precede it.
void MemoryPStateOrderedSet::insert(MemoryPState* pstate)
{
    std::vector<MemoryPState*>::insert(std::lower_bound(begin(), end(), pstate, m_order), pstate);
}

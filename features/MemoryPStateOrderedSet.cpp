/*
 * Merges the states of all non-null tables into one set; of states the order treats as equivalent,
 * the first inserted stays.
 */
#include "features/MemoryPStateOrderedSet.h"

MemoryPStateOrderedSet::MemoryPStateOrderedSet(const MemoryPStateTable::MemoryPStateTableList& tables, int mode)
    : std::set<MemoryPState*, MemoryPStateOrder>(MemoryPStateOrder(mode))
{
    for (MemoryPStateTable* table : tables) {
        if (!table)
            continue;
        for (MemoryPState* pstate : *table)
            insert(pstate);
    }
}

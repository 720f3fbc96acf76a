/*
 * Inserts table by table, relying on std::set to drop a P-state that ties with an earlier one.
 */
#include "transition/PStateOrderedSet.h"

#include "pstates/CorePState.h"

PStateOrderedSet::PStateOrderedSet(const CorePStateTable::CorePStateTableList& tables, int mode)
    : std::set<PState*, PStateOrder>(PStateOrder(mode))
{
    for (CorePStateTable* table : tables) {
        if (!table)
            continue;
        for (CorePState* pstate : table->pstates)
            insert(pstate);
    }
}

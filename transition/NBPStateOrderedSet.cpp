#include "transition/NBPStateOrderedSet.h"

NBPStateOrderedSet::NBPStateOrderedSet(const NBPStateTable::NBPStateTableList& tables, int mode)
    : std::set<NBPState*, NBPStateOrder>(NBPStateOrder(mode))
{
    for (NBPStateTable* table : tables) {
        if (!table)
            continue;
        for (NBPState* pstate : *table)
            insert(pstate);
    }
}

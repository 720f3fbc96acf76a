/*
 * Registers one enumerator for two families and logs the table count before running the shared
 * pairing walk.
 */
#include "features/NBPStateEnumeratorCadi.h"

#include <iostream>

NBPStateEnumeratorCadi::NBPStateEnumeratorCadi()
{
    registerFor(CPUFeatures::Cadi);
    registerFor(CPUFeatures::Mure);
}

NBPStateEnumerator::NBPStatePairList* NBPStateEnumeratorCadi::enumerate(
    const CPUTopology* topology, const NBPStateTable::NBPStateTableList* tables,
    const NBPState::NBPStateList* blanks)
{
    // A null table list is logged as 0.
    std::cout << "Size of NB PState Tables:" << (tables ? tables->size() : 0) << std::endl;
    return pairEveryNode(topology, tables, blanks);
}

static NBPStateEnumeratorCadi nbPStateEnumeratorCadi;

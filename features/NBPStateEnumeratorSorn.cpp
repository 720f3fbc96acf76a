/*
 * Registers one enumerator for three families and passes its arguments unchanged to the shared
 * pairing walk.
 */
#include "features/NBPStateEnumeratorSorn.h"

NBPStateEnumeratorSorn::NBPStateEnumeratorSorn()
{
    registerFor(CPUFeatures::Sorn);
    registerFor(CPUFeatures::Pirk);
    registerFor(CPUFeatures::Pirk2);
}

NBPStateEnumerator::NBPStatePairList* NBPStateEnumeratorSorn::enumerate(
    const CPUTopology* topology, const NBPStateTable::NBPStateTableList* tables,
    const NBPState::NBPStateList* blanks)
{
    return pairEveryNode(topology, tables, blanks);
}

// Its constructor registers the families during static initialization.
static NBPStateEnumeratorSorn nbPStateEnumeratorSorn;

#ifndef VANTREL_FEATURES_NBPSTATEENUMERATOR_H
#define VANTREL_FEATURES_NBPSTATEENUMERATOR_H

#include "app/EnumeratorRegistry.h"
#include "features/NBPState.h"
#include "features/NBPStateTable.h"

#include <utility>
#include <vector>

class CPUTopology;

// Pairs every node with its blank NB P-state and its NB table. One static instance per
// family registers itself; a family without one has no NB pairing.
class NBPStateEnumerator : public EnumeratorRegistry<NBPStateEnumerator>
{
public:
    // One (blank NB P-state, table) pair per node; the pairs point into the lists, which
    // keep their ownership. The list itself belongs to the caller.
    typedef std::vector<std::pair<NBPState*, NBPStateTable*>> NBPStatePairList;

    virtual ~NBPStateEnumerator();
    // A new pair list, or null when it would be empty; throws NBPStateEnumeratorException.
    virtual NBPStatePairList* enumerate(const CPUTopology* topology,
                                        const NBPStateTable::NBPStateTableList* tables,
                                        const NBPState::NBPStateList* blanks) = 0;

    // Null when no enumerator is registered for the family.
    static NBPStatePairList* enumerateForFamily(CPUFeatures::Family family, const CPUTopology* topology,
                                                const NBPStateTable::NBPStateTableList* tables,
                                                const NBPState::NBPStateList* blanks);

protected:
    NBPStateEnumerator() = default;
    // Every node of every package in order, paired with its blank state and its non-empty
    // table; NBPStateEnumeratorException for the first node that lacks either.
    static NBPStatePairList* pairEveryNode(const CPUTopology* topology,
                                           const NBPStateTable::NBPStateTableList* tables,
                                           const NBPState::NBPStateList* blanks);
};

#endif

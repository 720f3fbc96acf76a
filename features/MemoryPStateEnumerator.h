#ifndef VANTREL_FEATURES_MEMORYPSTATEENUMERATOR_H
#define VANTREL_FEATURES_MEMORYPSTATEENUMERATOR_H

#include "app/EnumeratorRegistry.h"
#include "features/MemoryPState.h"
#include "features/MemoryPStateTable.h"

#include <utility>
#include <vector>

class CPUTopology;

// Pairs every node with its blank memory P-state and its memory table.
class MemoryPStateEnumerator : public EnumeratorRegistry<MemoryPStateEnumerator>
{
public:
    typedef std::vector<std::pair<MemoryPState*, MemoryPStateTable*>> MemoryPStatePairList;

    virtual ~MemoryPStateEnumerator();
    // A new pair list (the caller owns it), or null; throws MemoryPStateEnumeratorException.
    virtual MemoryPStatePairList* enumerate(const CPUTopology* topology,
                                            const MemoryPStateTable::MemoryPStateTableList* tables,
                                            const MemoryPState::MemoryPStateList* blanks) = 0;

    // Null when no enumerator is registered for the family.
    static MemoryPStatePairList* enumerateForFamily(CPUFeatures::Family family, const CPUTopology* topology,
                                                    const MemoryPStateTable::MemoryPStateTableList* tables,
                                                    const MemoryPState::MemoryPStateList* blanks);

protected:
    MemoryPStateEnumerator() = default;
};

#endif

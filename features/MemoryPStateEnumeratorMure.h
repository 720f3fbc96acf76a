#ifndef VANTREL_FEATURES_MEMORYPSTATEENUMERATORMURE_H
#define VANTREL_FEATURES_MEMORYPSTATEENUMERATORMURE_H

#include "features/MemoryPStateEnumerator.h"

// Pairs every node of every package with its blank state and table; the Mure memory part
// belongs to the first node, so a second node has none and is refused.
class MemoryPStateEnumeratorMure : public MemoryPStateEnumerator
{
public:
    MemoryPStateEnumeratorMure();

    MemoryPStatePairList* enumerate(const CPUTopology* topology,
                                    const MemoryPStateTable::MemoryPStateTableList* tables,
                                    const MemoryPState::MemoryPStateList* blanks) override;
};

#endif

#ifndef VANTREL_FEATURES_MEMORYPSTATEORDEREDSET_H
#define VANTREL_FEATURES_MEMORYPSTATEORDEREDSET_H

#include "features/MemoryPStateOrder.h"
#include "features/MemoryPStateTable.h"

#include <set>

// The distinct memory P-states of all nodes in order; owns nothing.
class MemoryPStateOrderedSet : public std::set<MemoryPState*, MemoryPStateOrder>
{
public:
    MemoryPStateOrderedSet(const MemoryPStateTable::MemoryPStateTableList& tables, int mode);
};

#endif

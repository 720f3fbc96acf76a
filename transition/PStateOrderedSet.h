#ifndef VANTREL_TRANSITION_PSTATEORDEREDSET_H
#define VANTREL_TRANSITION_PSTATEORDEREDSET_H

#include "pstates/CorePStateTable.h"
#include "transition/PStateOrder.h"

#include <set>

class PState;

// Every distinct core P-state of every table, in the order of a sort mode. The first
// table (in list order) that holds a P-state supplies the element. Owns nothing.
class PStateOrderedSet : public std::set<PState*, PStateOrder>
{
public:
    PStateOrderedSet(const CorePStateTable::CorePStateTableList& tables, int mode);
};

#endif

#ifndef VANTREL_TRANSITION_NBPSTATEORDEREDSET_H
#define VANTREL_TRANSITION_NBPSTATEORDEREDSET_H

#include "features/NBPStateTable.h"
#include "transition/NBPStateOrder.h"

#include <set>

// One representative of every distinct (frequency, voltage key) NB P-state of all nodes,
// the first one met. Owns nothing.
class NBPStateOrderedSet : public std::set<NBPState*, NBPStateOrder>
{
public:
    NBPStateOrderedSet(const NBPStateTable::NBPStateTableList& tables, int mode);
};

#endif

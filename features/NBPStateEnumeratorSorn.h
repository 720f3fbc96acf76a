#ifndef VANTREL_FEATURES_NBPSTATEENUMERATORSORN_H
#define VANTREL_FEATURES_NBPSTATEENUMERATORSORN_H

#include "features/NBPStateEnumerator.h"

// Pairs the nodes of Sorn, Pirk and Pirk2 with their NB tables.
class NBPStateEnumeratorSorn : public NBPStateEnumerator
{
public:
    NBPStateEnumeratorSorn();
    NBPStatePairList* enumerate(const CPUTopology* topology, const NBPStateTable::NBPStateTableList* tables,
                                const NBPState::NBPStateList* blanks) override;
};

#endif

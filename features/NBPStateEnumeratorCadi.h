#ifndef VANTREL_FEATURES_NBPSTATEENUMERATORCADI_H
#define VANTREL_FEATURES_NBPSTATEENUMERATORCADI_H

#include "features/NBPStateEnumerator.h"

// Pairs the nodes of Cadi and Mure with their NB tables, after writing the number of tables
// to standard output ("Size of NB PState Tables:").
class NBPStateEnumeratorCadi : public NBPStateEnumerator
{
public:
    NBPStateEnumeratorCadi();
    NBPStatePairList* enumerate(const CPUTopology* topology, const NBPStateTable::NBPStateTableList* tables,
                                const NBPState::NBPStateList* blanks) override;
};

#endif

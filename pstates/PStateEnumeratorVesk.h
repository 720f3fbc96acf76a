#ifndef VANTREL_PSTATES_PSTATEENUMERATORVESK_H
#define VANTREL_PSTATES_PSTATEENUMERATORVESK_H

#include "pstates/PStateEnumerator.h"

// One domain per package holding one pair per CPU of every node of the package, in
// topology order. Serves Vesk, Sorn, Pirk and Pirk2.
class PStateEnumeratorVesk : public PStateEnumerator
{
public:
    PStateEnumeratorVesk();

    TransitionDomainList* enumerate(const CPUTopology& topology,
                                    const CorePStateTable::CorePStateTableList& tables,
                                    const CorePState::CorePStateList& pstates) override;
};

#endif

#ifndef VANTREL_PSTATES_PSTATEENUMERATORBRIX_H
#define VANTREL_PSTATES_PSTATEENUMERATORBRIX_H

#include "pstates/PStateEnumerator.h"

// One single-pair domain per node: the blank P-state and the table of the node's first
// CPU, matched by APIC ID. Throws "Could not find PState Table for Node <id>" when either
// is missing. Serves Brix.
class PStateEnumeratorBrix : public PStateEnumerator
{
public:
    PStateEnumeratorBrix();

    TransitionDomainList* enumerate(const CPUTopology& topology,
                                    const CorePStateTable::CorePStateTableList& tables,
                                    const CorePState::CorePStateList& pstates) override;

private:
    // Whether the P-state is a Brix P-state built for the CPU with that APIC ID.
    static bool isBrixOf(const CorePState* pstate, int apicId);
};

#endif

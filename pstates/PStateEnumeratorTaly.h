#ifndef VANTREL_PSTATES_PSTATEENUMERATORTALY_H
#define VANTREL_PSTATES_PSTATEENUMERATORTALY_H

#include "pstates/PStateEnumerator.h"

// One domain per node with one pair per CPU of the node, each table and blank P-state
// placed at [node id][core id] of its own CPU. A pair that nothing reached keeps null in
// that member; no domain is removed and nothing is thrown. Entries whose node or core id
// lies outside the domains, and tables without P-states, are skipped. Serves Taly.
class PStateEnumeratorTaly : public PStateEnumerator
{
public:
    PStateEnumeratorTaly();

    TransitionDomainList* enumerate(const CPUTopology& topology,
                                    const CorePStateTable::CorePStateTableList& tables,
                                    const CorePState::CorePStateList& pstates) override;

private:
    // The pair of the CPU of a Taly P-state; null for another class or a CPU outside the
    // domains.
    static std::pair<CorePState*, CorePStateTable*>* pairOf(const CPUTopology& topology,
                                                            TransitionDomainList& domains,
                                                            const CorePState* pstate);
};

#endif

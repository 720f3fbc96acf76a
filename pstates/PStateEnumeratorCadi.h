#ifndef VANTREL_PSTATES_PSTATEENUMERATORCADI_H
#define VANTREL_PSTATES_PSTATEENUMERATORCADI_H

#include "pstates/PStateEnumerator.h"

// One domain per package; inside each node one pair per CPU, or, in compute-unit mode, one
// pair per compute unit (that of its first CPU). Serves Cadi and Mure. The mode belongs to
// the one static instance, so it holds for every later enumeration of the process.
class PStateEnumeratorCadi : public PStateEnumerator
{
public:
    PStateEnumeratorCadi();

    TransitionDomainList* enumerate(const CPUTopology& topology,
                                    const CorePStateTable::CorePStateTableList& tables,
                                    const CorePState::CorePStateList& pstates) override;

    // Nonzero: one pair per compute unit from the next enumeration on; 0: one per CPU.
    void setComputeUnitMode(int mode) { m_computeUnitMode = mode; }
    int computeUnitMode() const { return m_computeUnitMode; }
    // Tests only: back to the per-CPU mode of start-up.
    void resetForTests() { m_computeUnitMode = 0; }

private:
    int m_computeUnitMode = 0;
};

#endif

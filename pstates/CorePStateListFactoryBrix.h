#ifndef VANTREL_PSTATES_COREPSTATELISTFACTORYBRIX_H
#define VANTREL_PSTATES_COREPSTATELISTFACTORYBRIX_H

#include "pstates/CorePStateListFactory.h"

// Blank CorePStateBrix per CPU with FID and VID control; registered for Brix. The blank
// P-states of one node apply to the same CPUs, so a lookup finds the first of them.
class CorePStateListFactoryBrix : public CorePStateListFactory
{
public:
    CorePStateListFactoryBrix();

protected:
    CorePState* makeBlank(const SystemAccessor& accessor, const CPU* cpu) override;
};

#endif

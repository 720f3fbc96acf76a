#ifndef VANTREL_PSTATES_COREPSTATELISTFACTORYCADI_H
#define VANTREL_PSTATES_COREPSTATELISTFACTORYCADI_H

#include "pstates/CorePStateListFactory.h"

// Blank CorePStateCadi per CPU with hardware P-state control.
class CorePStateListFactoryCadi : public CorePStateListFactory
{
public:
    CorePStateListFactoryCadi();

protected:
    CorePState* makeBlank(const SystemAccessor& accessor, const CPU* cpu) override;
};

#endif

#ifndef VANTREL_PSTATES_COREPSTATELISTFACTORYSORN_H
#define VANTREL_PSTATES_COREPSTATELISTFACTORYSORN_H

#include "pstates/CorePStateListFactory.h"

// Blank CorePStateSorn per CPU with hardware P-state control.
class CorePStateListFactorySorn : public CorePStateListFactory
{
public:
    CorePStateListFactorySorn();

protected:
    CorePState* makeBlank(const SystemAccessor& accessor, const CPU* cpu) override;
};

#endif

#ifndef VANTREL_PSTATES_COREPSTATELISTFACTORYMURE_H
#define VANTREL_PSTATES_COREPSTATELISTFACTORYMURE_H

#include "pstates/CorePStateListFactory.h"

// Blank CorePStateMure per CPU with hardware P-state control.
class CorePStateListFactoryMure : public CorePStateListFactory
{
public:
    CorePStateListFactoryMure();

protected:
    CorePState* makeBlank(const SystemAccessor& accessor, const CPU* cpu) override;
};

#endif

#ifndef VANTREL_PSTATES_COREPSTATELISTFACTORYPIRK_H
#define VANTREL_PSTATES_COREPSTATELISTFACTORYPIRK_H

#include "pstates/CorePStateListFactory.h"

// Blank CorePStatePirk (Pirk and Pirk2) per CPU with hardware P-state control.
class CorePStateListFactoryPirk : public CorePStateListFactory
{
public:
    CorePStateListFactoryPirk();

protected:
    CorePState* makeBlank(const SystemAccessor& accessor, const CPU* cpu) override;
};

#endif

#ifndef VANTREL_PSTATES_COREPSTATELISTFACTORYTALY_H
#define VANTREL_PSTATES_COREPSTATELISTFACTORYTALY_H

#include "pstates/CorePStateListFactory.h"

// Blank CorePStateTaly per CPU with hardware P-state control; registered for Taly.
class CorePStateListFactoryTaly : public CorePStateListFactory
{
public:
    CorePStateListFactoryTaly();

protected:
    CorePState* makeBlank(const SystemAccessor& accessor, const CPU* cpu) override;
};

#endif

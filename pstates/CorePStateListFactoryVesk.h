#ifndef VANTREL_PSTATES_COREPSTATELISTFACTORYVESK_H
#define VANTREL_PSTATES_COREPSTATELISTFACTORYVESK_H

#include "pstates/CorePStateListFactory.h"

// Blank CorePStateVesk per CPU with hardware P-state control; registered for Vesk.
class CorePStateListFactoryVesk : public CorePStateListFactory
{
public:
    CorePStateListFactoryVesk();

protected:
    CorePState* makeBlank(const SystemAccessor& accessor, const CPU* cpu) override;
};

#endif

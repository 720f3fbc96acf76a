#ifndef VANTREL_PSTATES_COREPSTATELISTFACTORY_H
#define VANTREL_PSTATES_COREPSTATELISTFACTORY_H

#include "app/FamilyFactory.h"
#include "pstates/CorePState.h"

class SystemAccessor;

// Makes the list of blank P-states: one of the family's class per CPU with hardware
// P-state control, in topology order. The family factories only say how a blank P-state
// is made.
class CorePStateListFactory : public FamilyFactory<CorePState::CorePStateList, SystemAccessor>
{
public:
    // Never null; empty on a machine without hardware P-state control.
    CorePState::CorePStateList* create(const SystemAccessor& accessor) override;

protected:
    virtual CorePState* makeBlank(const SystemAccessor& accessor, const CPU* cpu) = 0;
};

#endif

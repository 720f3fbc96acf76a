#ifndef VANTREL_TRANSITION_MEMORYPSTATETRANSITIONERFACTORYMURE_H
#define VANTREL_TRANSITION_MEMORYPSTATETRANSITIONERFACTORYMURE_H

#include "app/FamilyFactory.h"
#include "transition/MemoryPStateTransitioner.h"

// The Mure memory driver; nothing when the machine has no memory P-states.
class MemoryPStateTransitionerFactoryMure : public FamilyFactory<MemoryPStateTransitioner, SystemAccessor>
{
public:
    MemoryPStateTransitionerFactoryMure();
    MemoryPStateTransitioner* create(const SystemAccessor& param) override;
};

#endif

#ifndef VANTREL_FEATURES_MEMORYPSTATELISTFACTORYMURE_H
#define VANTREL_FEATURES_MEMORYPSTATELISTFACTORYMURE_H

#include "app/FamilyFactory.h"
#include "features/MemoryPState.h"

// One blank memory P-state for the first node; nothing when the machine has no memory P-states.
class MemoryPStateListFactoryMure : public FamilyFactory<MemoryPState::MemoryPStateList, SystemAccessor>
{
public:
    MemoryPStateListFactoryMure();
    MemoryPState::MemoryPStateList* create(const SystemAccessor& param) override;
};

#endif

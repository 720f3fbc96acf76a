#ifndef VANTREL_FEATURES_NBPSTATELISTFACTORYMURE_H
#define VANTREL_FEATURES_NBPSTATELISTFACTORYMURE_H

#include "app/FamilyFactory.h"
#include "features/NBPState.h"

// One blank NB P-state per node, in node-list order.
class NBPStateListFactoryMure : public FamilyFactory<NBPState::NBPStateList, SystemAccessor>
{
public:
    NBPStateListFactoryMure();
    NBPState::NBPStateList* create(const SystemAccessor& param) override;
};

#endif

#ifndef VANTREL_FEATURES_NBPSTATELISTFACTORYCADI_H
#define VANTREL_FEATURES_NBPSTATELISTFACTORYCADI_H

#include "app/FamilyFactory.h"
#include "features/NBPState.h"

// One blank NB P-state per node, in node-list order.
class NBPStateListFactoryCadi : public FamilyFactory<NBPState::NBPStateList, SystemAccessor>
{
public:
    NBPStateListFactoryCadi();
    NBPState::NBPStateList* create(const SystemAccessor& param) override;
};

#endif

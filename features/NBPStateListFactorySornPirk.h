#ifndef VANTREL_FEATURES_NBPSTATELISTFACTORYSORNPIRK_H
#define VANTREL_FEATURES_NBPSTATELISTFACTORYSORNPIRK_H

#include "app/FamilyFactory.h"
#include "features/NBPState.h"

// One blank NB P-state for the first node, none when D18F6x90 bit 31 is clear.
class NBPStateListFactorySornPirk : public FamilyFactory<NBPState::NBPStateList, SystemAccessor>
{
public:
    NBPStateListFactorySornPirk();
    NBPState::NBPStateList* create(const SystemAccessor& param) override;
};

#endif

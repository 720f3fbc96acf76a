#ifndef VANTREL_FEATURES_NBPSTATETRANSITIONERFACTORYSORNPIRK_H
#define VANTREL_FEATURES_NBPSTATETRANSITIONERFACTORYSORNPIRK_H

#include "app/FamilyFactory.h"
#include "features/NBPStateTransitioner.h"

// The Sorn and Pirk NB driver, none when D18F6x90 bit 31 is clear.
class NBPStateTransitionerFactorySornPirk : public FamilyFactory<NBPStateTransitioner, SystemAccessor>
{
public:
    NBPStateTransitionerFactorySornPirk();
    NBPStateTransitioner* create(const SystemAccessor& param) override;
};

#endif

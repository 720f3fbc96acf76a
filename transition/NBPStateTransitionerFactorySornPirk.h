#ifndef VANTREL_TRANSITION_NBPSTATETRANSITIONERFACTORYSORNPIRK_H
#define VANTREL_TRANSITION_NBPSTATETRANSITIONERFACTORYSORNPIRK_H

#include "app/FamilyFactory.h"
#include "transition/NBPStateTransitioner.h"

// The Sorn and Pirk NB driver, none when D18F6x90 bit 31 is clear.
class NBPStateTransitionerFactorySornPirk : public FamilyFactory<NBPStateTransitioner, SystemAccessor>
{
public:
    NBPStateTransitionerFactorySornPirk();
    NBPStateTransitioner* create(const SystemAccessor& param) override;
};

#endif

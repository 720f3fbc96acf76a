#ifndef VANTREL_TRANSITION_NBPSTATETRANSITIONERFACTORYMURE_H
#define VANTREL_TRANSITION_NBPSTATETRANSITIONERFACTORYMURE_H

#include "app/FamilyFactory.h"
#include "transition/NBPStateTransitioner.h"

// The Mure NB driver.
class NBPStateTransitionerFactoryMure : public FamilyFactory<NBPStateTransitioner, SystemAccessor>
{
public:
    NBPStateTransitionerFactoryMure();
    NBPStateTransitioner* create(const SystemAccessor& param) override;
};

#endif

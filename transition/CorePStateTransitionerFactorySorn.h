/*
 * Links Sorn processors to their driver: the constructor registers the family, and create returns
 * a new driver object on every call.
 */
#ifndef VANTREL_TRANSITION_COREPSTATETRANSITIONERFACTORYSORN_H
#define VANTREL_TRANSITION_COREPSTATETRANSITIONERFACTORYSORN_H

#include "app/FamilyFactory.h"
#include "transition/CorePStateTransitioner.h"

// Makes the Sorn core driver, boost aware.
class CorePStateTransitionerFactorySorn : public FamilyFactory<CorePStateTransitioner, SystemAccessor>
{
public:
    CorePStateTransitionerFactorySorn();
    CorePStateTransitioner* create(const SystemAccessor& accessor) override;
};

#endif

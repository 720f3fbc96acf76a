/*
 * Declares the factory that registers itself for Mure on construction and whose create allocates a
 * new driver around the accessor it is given.
 */
#ifndef VANTREL_TRANSITION_COREPSTATETRANSITIONERFACTORYMURE_H
#define VANTREL_TRANSITION_COREPSTATETRANSITIONERFACTORYMURE_H

#include "app/FamilyFactory.h"
#include "transition/CorePStateTransitioner.h"

// Makes the Mure core driver, boost aware.
class CorePStateTransitionerFactoryMure : public FamilyFactory<CorePStateTransitioner, SystemAccessor>
{
public:
    CorePStateTransitionerFactoryMure();
    CorePStateTransitioner* create(const SystemAccessor& accessor) override;
};

#endif

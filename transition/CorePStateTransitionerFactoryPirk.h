#ifndef VANTREL_TRANSITION_COREPSTATETRANSITIONERFACTORYPIRK_H
#define VANTREL_TRANSITION_COREPSTATETRANSITIONERFACTORYPIRK_H

#include "app/FamilyFactory.h"
#include "transition/CorePStateTransitioner.h"

// Makes the Pirk core driver, boost aware, for Pirk and Pirk2.
class CorePStateTransitionerFactoryPirk : public FamilyFactory<CorePStateTransitioner, SystemAccessor>
{
public:
    CorePStateTransitionerFactoryPirk();
    CorePStateTransitioner* create(const SystemAccessor& accessor) override;
};

#endif

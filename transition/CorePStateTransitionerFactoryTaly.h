#ifndef VANTREL_TRANSITION_COREPSTATETRANSITIONERFACTORYTALY_H
#define VANTREL_TRANSITION_COREPSTATETRANSITIONERFACTORYTALY_H

#include "app/FamilyFactory.h"
#include "transition/CorePStateTransitioner.h"

// Makes the Taly core driver with P-state control as its source.
class CorePStateTransitionerFactoryTaly : public FamilyFactory<CorePStateTransitioner, SystemAccessor>
{
public:
    CorePStateTransitionerFactoryTaly();
    CorePStateTransitioner* create(const SystemAccessor& accessor) override;
};

#endif

#ifndef VANTREL_TRANSITION_COREPSTATETRANSITIONERFACTORYVESK_H
#define VANTREL_TRANSITION_COREPSTATETRANSITIONERFACTORYVESK_H

#include "app/FamilyFactory.h"
#include "transition/CorePStateTransitioner.h"

// Makes the Vesk core driver, boost aware to begin with (it falls back to P-state control
// on processors without boost).
class CorePStateTransitionerFactoryVesk : public FamilyFactory<CorePStateTransitioner, SystemAccessor>
{
public:
    CorePStateTransitionerFactoryVesk();
    CorePStateTransitioner* create(const SystemAccessor& accessor) override;
};

#endif

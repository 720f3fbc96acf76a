#ifndef VANTREL_TRANSITION_COREPSTATETRANSITIONERFACTORYBRIX_H
#define VANTREL_TRANSITION_COREPSTATETRANSITIONERFACTORYBRIX_H

#include "app/FamilyFactory.h"
#include "transition/CorePStateTransitioner.h"

// Makes the Brix core driver (FID/VID requests, no sources).
class CorePStateTransitionerFactoryBrix : public FamilyFactory<CorePStateTransitioner, SystemAccessor>
{
public:
    CorePStateTransitionerFactoryBrix();
    CorePStateTransitioner* create(const SystemAccessor& accessor) override;
};

#endif

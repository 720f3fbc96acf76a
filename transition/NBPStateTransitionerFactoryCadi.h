#ifndef VANTREL_TRANSITION_NBPSTATETRANSITIONERFACTORYCADI_H
#define VANTREL_TRANSITION_NBPSTATETRANSITIONERFACTORYCADI_H

#include "app/FamilyFactory.h"
#include "transition/NBPStateTransitioner.h"

// The Cadi NB driver, which refuses every request.
class NBPStateTransitionerFactoryCadi : public FamilyFactory<NBPStateTransitioner, SystemAccessor>
{
public:
    NBPStateTransitionerFactoryCadi();
    NBPStateTransitioner* create(const SystemAccessor& param) override;
};

#endif

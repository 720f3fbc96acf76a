/*
 * Declares a FamilyFactory that takes a SystemAccessor and returns an NBPStateTransitioner
 * pointer, with the constructor and create() as its whole interface.
 */
#ifndef VANTREL_FEATURES_NBPSTATETRANSITIONERFACTORYCADI_H
#define VANTREL_FEATURES_NBPSTATETRANSITIONERFACTORYCADI_H

#include "app/FamilyFactory.h"
#include "features/NBPStateTransitioner.h"

// The Cadi NB driver, which refuses every request.
class NBPStateTransitionerFactoryCadi : public FamilyFactory<NBPStateTransitioner, SystemAccessor>
{
public:
    NBPStateTransitionerFactoryCadi();
    NBPStateTransitioner* create(const SystemAccessor& param) override;
};

#endif

/*
 * Declares a FamilyFactory keyed to SystemAccessor, whose create() override answers through the
 * NBPStateTransitioner base rather than a concrete driver type.
 */
#ifndef VANTREL_FEATURES_NBPSTATETRANSITIONERFACTORYMURE_H
#define VANTREL_FEATURES_NBPSTATETRANSITIONERFACTORYMURE_H

#include "app/FamilyFactory.h"
#include "features/NBPStateTransitioner.h"

// The Mure NB driver.
class NBPStateTransitionerFactoryMure : public FamilyFactory<NBPStateTransitioner, SystemAccessor>
{
public:
    NBPStateTransitionerFactoryMure();
    NBPStateTransitioner* create(const SystemAccessor& param) override;
};

#endif

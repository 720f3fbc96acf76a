/*
 * Ties the Cadi driver to the family registry: constructing the factory registers it, and each
 * create call returns a newly allocated driver.
 */
#ifndef VANTREL_TRANSITION_COREPSTATETRANSITIONERFACTORYCADI_H
#define VANTREL_TRANSITION_COREPSTATETRANSITIONERFACTORYCADI_H

#include "app/FamilyFactory.h"
#include "transition/CorePStateTransitioner.h"

// Makes the Cadi core driver, boost aware.
class CorePStateTransitionerFactoryCadi : public FamilyFactory<CorePStateTransitioner, SystemAccessor>
{
public:
    CorePStateTransitionerFactoryCadi();
    CorePStateTransitioner* create(const SystemAccessor& accessor) override;
};

#endif

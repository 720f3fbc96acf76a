#include "transition/CorePStateTransitionerFactoryMure.h"

#include "transition/CorePStateTransitionerMure.h"

CorePStateTransitionerFactoryMure::CorePStateTransitionerFactoryMure()
{
    registerFor(CPUFeatures::Mure);
}

// The driver calls the accessor's lookups only; the registry hands the parameter as const.
CorePStateTransitioner* CorePStateTransitionerFactoryMure::create(const SystemAccessor& accessor)
{
    return new CorePStateTransitionerMure(const_cast<SystemAccessor*>(&accessor), CorePStateTransitionerBase::BoostAware);
}

static CorePStateTransitionerFactoryMure corePStateTransitionerFactoryMure;

#include "transition/CorePStateTransitionerFactoryPirk.h"

#include "transition/CorePStateTransitionerPirk.h"

CorePStateTransitionerFactoryPirk::CorePStateTransitionerFactoryPirk()
{
    registerFor(CPUFeatures::Pirk);
    registerFor(CPUFeatures::Pirk2);
}

// The driver calls the accessor's lookups only; the registry hands the parameter as const.
CorePStateTransitioner* CorePStateTransitionerFactoryPirk::create(const SystemAccessor& accessor)
{
    return new CorePStateTransitionerPirk(const_cast<SystemAccessor*>(&accessor), CorePStateTransitionerBase::BoostAware);
}

static CorePStateTransitionerFactoryPirk corePStateTransitionerFactoryPirk;

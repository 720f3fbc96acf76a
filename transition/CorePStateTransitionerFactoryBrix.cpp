#include "transition/CorePStateTransitionerFactoryBrix.h"

#include "transition/CorePStateTransitionerBrix.h"

CorePStateTransitionerFactoryBrix::CorePStateTransitionerFactoryBrix()
{
    registerFor(CPUFeatures::Brix);
}

// The driver calls the accessor's lookups only; the registry hands the parameter as const.
CorePStateTransitioner* CorePStateTransitionerFactoryBrix::create(const SystemAccessor& accessor)
{
    return new CorePStateTransitionerBrix(const_cast<SystemAccessor*>(&accessor));
}

static CorePStateTransitionerFactoryBrix corePStateTransitionerFactoryBrix;

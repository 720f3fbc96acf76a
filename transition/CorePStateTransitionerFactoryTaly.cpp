#include "transition/CorePStateTransitionerFactoryTaly.h"

#include "transition/CorePStateTransitionerTaly.h"

CorePStateTransitionerFactoryTaly::CorePStateTransitionerFactoryTaly()
{
    registerFor(CPUFeatures::Taly);
}

// The driver calls the accessor's lookups only; the registry hands the parameter as const.
CorePStateTransitioner* CorePStateTransitionerFactoryTaly::create(const SystemAccessor& accessor)
{
    return new CorePStateTransitionerTaly(const_cast<SystemAccessor*>(&accessor), CorePStateTransitionerBase::PStateControl);
}

static CorePStateTransitionerFactoryTaly corePStateTransitionerFactoryTaly;

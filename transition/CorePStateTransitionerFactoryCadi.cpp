#include "transition/CorePStateTransitionerFactoryCadi.h"

#include "transition/CorePStateTransitionerCadi.h"

CorePStateTransitionerFactoryCadi::CorePStateTransitionerFactoryCadi()
{
    registerFor(CPUFeatures::Cadi);
}

// The driver calls the accessor's lookups only; the registry hands the parameter as const.
CorePStateTransitioner* CorePStateTransitionerFactoryCadi::create(const SystemAccessor& accessor)
{
    return new CorePStateTransitionerCadi(const_cast<SystemAccessor*>(&accessor), CorePStateTransitionerBase::BoostAware);
}

static CorePStateTransitionerFactoryCadi corePStateTransitionerFactoryCadi;

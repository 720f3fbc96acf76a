#include "transition/CorePStateTransitionerFactorySorn.h"

#include "transition/CorePStateTransitionerSorn.h"

CorePStateTransitionerFactorySorn::CorePStateTransitionerFactorySorn()
{
    registerFor(CPUFeatures::Sorn);
}

// The driver calls the accessor's lookups only; the registry hands the parameter as const.
CorePStateTransitioner* CorePStateTransitionerFactorySorn::create(const SystemAccessor& accessor)
{
    return new CorePStateTransitionerSorn(const_cast<SystemAccessor*>(&accessor), CorePStateTransitionerBase::BoostAware);
}

static CorePStateTransitionerFactorySorn corePStateTransitionerFactorySorn;

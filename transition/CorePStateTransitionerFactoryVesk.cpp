#include "transition/CorePStateTransitionerFactoryVesk.h"

#include "transition/CorePStateTransitionerVesk.h"

CorePStateTransitionerFactoryVesk::CorePStateTransitionerFactoryVesk()
{
    registerFor(CPUFeatures::Vesk);
}

// The driver calls the accessor's lookups only; the registry hands the parameter as const.
CorePStateTransitioner* CorePStateTransitionerFactoryVesk::create(const SystemAccessor& accessor)
{
    return new CorePStateTransitionerVesk(const_cast<SystemAccessor*>(&accessor),
                                          CorePStateTransitionerVesk::BoostAware);
}

static CorePStateTransitionerFactoryVesk corePStateTransitionerFactoryVesk;

#include "transition/NBPStateTransitionerFactoryCadi.h"

#include "transition/NBPStateTransitionerCadi.h"

NBPStateTransitionerFactoryCadi::NBPStateTransitionerFactoryCadi()
{
    registerFor(CPUFeatures::Cadi);
}

NBPStateTransitioner* NBPStateTransitionerFactoryCadi::create(const SystemAccessor& param)
{
    return new NBPStateTransitionerCadi(const_cast<SystemAccessor*>(&param));
}

static NBPStateTransitionerFactoryCadi nbPStateTransitionerFactoryCadi;

#include "transition/NBPStateTransitionerFactoryMure.h"

#include "transition/NBPStateTransitionerMure.h"

NBPStateTransitionerFactoryMure::NBPStateTransitionerFactoryMure()
{
    registerFor(CPUFeatures::Mure);
}

NBPStateTransitioner* NBPStateTransitionerFactoryMure::create(const SystemAccessor& param)
{
    return new NBPStateTransitionerMure(const_cast<SystemAccessor*>(&param));
}

static NBPStateTransitionerFactoryMure nbPStateTransitionerFactoryMure;

#include "transition/NBPStateTransitionerFactorySornPirk.h"

#include "features/NBPStateTableSornPirk.h"
#include "transition/NBPStateTransitionerSornPirk.h"

NBPStateTransitionerFactorySornPirk::NBPStateTransitionerFactorySornPirk()
{
    registerFor(CPUFeatures::Sorn);
    registerFor(CPUFeatures::Pirk);
    registerFor(CPUFeatures::Pirk2);
}

NBPStateTransitioner* NBPStateTransitionerFactorySornPirk::create(const SystemAccessor& param)
{
    SystemAccessor* accessor = const_cast<SystemAccessor*>(&param);
    if (!NBPStateTableSornPirk::hasNBPStates(accessor))
        return nullptr;
    return new NBPStateTransitionerSornPirk(accessor);
}

static NBPStateTransitionerFactorySornPirk nbPStateTransitionerFactorySornPirk;

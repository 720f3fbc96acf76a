/*
 * The static object registers for Vesk on construction, and makeBlank hands each new P-state to
 * create, which owns it.
 */
#include "pstates/CorePStateListFactoryVesk.h"

#include "pstates/CorePStateVesk.h"

CorePStateListFactoryVesk::CorePStateListFactoryVesk()
{
    registerFor(CPUFeatures::Vesk);
}

CorePState* CorePStateListFactoryVesk::makeBlank(const SystemAccessor& accessor, const CPU* cpu)
{
    return new CorePStateVesk(accessor, cpu);
}

static CorePStateListFactoryVesk corePStateListFactoryVesk;

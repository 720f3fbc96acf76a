/*
 * One static object registers for both Pirk and Pirk2, so the two families share the same
 * makeBlank and P-state class.
 */
#include "pstates/CorePStateListFactoryPirk.h"

#include "pstates/CorePStatePirk.h"

CorePStateListFactoryPirk::CorePStateListFactoryPirk()
{
    registerFor(CPUFeatures::Pirk);
    registerFor(CPUFeatures::Pirk2);
}

CorePState* CorePStateListFactoryPirk::makeBlank(const SystemAccessor& accessor, const CPU* cpu)
{
    return new CorePStatePirk(accessor, cpu);
}

static CorePStateListFactoryPirk corePStateListFactoryPirk;

/*
 * Registration for Taly happens as the static object is constructed; create later calls makeBlank
 * once per supported CPU.
 */
#include "pstates/CorePStateListFactoryTaly.h"

#include "pstates/CorePStateTaly.h"

CorePStateListFactoryTaly::CorePStateListFactoryTaly()
{
    registerFor(CPUFeatures::Taly);
}

CorePState* CorePStateListFactoryTaly::makeBlank(const SystemAccessor& accessor, const CPU* cpu)
{
    return new CorePStateTaly(accessor, cpu);
}

static CorePStateListFactoryTaly corePStateListFactoryTaly;

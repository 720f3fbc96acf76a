/*
 * A static instance registers for Brix during static initialisation; the inherited create then
 * calls makeBlank for each supported CPU.
 */
#include "pstates/CorePStateListFactoryBrix.h"

#include "pstates/CorePStateBrix.h"

CorePStateListFactoryBrix::CorePStateListFactoryBrix()
{
    registerFor(CPUFeatures::Brix);
}

CorePState* CorePStateListFactoryBrix::makeBlank(const SystemAccessor& accessor, const CPU* cpu)
{
    return new CorePStateBrix(accessor, cpu);
}

static CorePStateListFactoryBrix corePStateListFactoryBrix;

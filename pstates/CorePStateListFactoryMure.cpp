/*
 * Constructing the static object registers it for Mure; the base's create loop takes ownership of
 * what makeBlank returns.
 */
#include "pstates/CorePStateListFactoryMure.h"

#include "pstates/CorePStateMure.h"

CorePStateListFactoryMure::CorePStateListFactoryMure()
{
    registerFor(CPUFeatures::Mure);
}

CorePState* CorePStateListFactoryMure::makeBlank(const SystemAccessor& accessor, const CPU* cpu)
{
    return new CorePStateMure(accessor, cpu);
}

static CorePStateListFactoryMure corePStateListFactoryMure;

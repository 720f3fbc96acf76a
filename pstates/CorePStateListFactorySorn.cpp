/*
 * The static object's constructor registers it for Sorn; makeBlank is the only step of create that
 * differs by family.
 */
#include "pstates/CorePStateListFactorySorn.h"

#include "pstates/CorePStateSorn.h"

CorePStateListFactorySorn::CorePStateListFactorySorn()
{
    registerFor(CPUFeatures::Sorn);
}

CorePState* CorePStateListFactorySorn::makeBlank(const SystemAccessor& accessor, const CPU* cpu)
{
    return new CorePStateSorn(accessor, cpu);
}

static CorePStateListFactorySorn corePStateListFactorySorn;

/*
 * The static object at the end registers for Cadi when constructed, and makeBlank supplies the
 * P-states that create collects.
 */
#include "pstates/CorePStateListFactoryCadi.h"

#include "pstates/CorePStateCadi.h"

CorePStateListFactoryCadi::CorePStateListFactoryCadi()
{
    registerFor(CPUFeatures::Cadi);
}

CorePState* CorePStateListFactoryCadi::makeBlank(const SystemAccessor& accessor, const CPU* cpu)
{
    return new CorePStateCadi(accessor, cpu);
}

static CorePStateListFactoryCadi corePStateListFactoryCadi;

#include "transition/MemoryPStateTransitionerFactoryMure.h"

#include "features/MemoryPStateMure.h"
#include "transition/MemoryPStateTransitionerMure.h"

MemoryPStateTransitionerFactoryMure::MemoryPStateTransitionerFactoryMure()
{
    registerFor(CPUFeatures::Mure);
}

MemoryPStateTransitioner* MemoryPStateTransitionerFactoryMure::create(const SystemAccessor& param)
{
    SystemAccessor* accessor = const_cast<SystemAccessor*>(&param);
    if (!MemoryPStateMure::present(accessor))
        return nullptr;
    return new MemoryPStateTransitionerMure(accessor);
}

static MemoryPStateTransitionerFactoryMure memoryPStateTransitionerFactoryMure;

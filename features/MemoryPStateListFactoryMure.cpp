/*
 * Makes the Mure list of blank memory P-states: null when MemoryPStateMure reports none present,
 * otherwise a new list with one state.
 */
#include "features/MemoryPStateListFactoryMure.h"

#include "features/MemoryPStateMure.h"

MemoryPStateListFactoryMure::MemoryPStateListFactoryMure()
{
    registerFor(CPUFeatures::Mure);
}

MemoryPState::MemoryPStateList* MemoryPStateListFactoryMure::create(const SystemAccessor& param)
{
    // The factory interface passes a const reference, while the state is given a non-const
    // accessor.
    SystemAccessor* accessor = const_cast<SystemAccessor*>(&param);
    if (!MemoryPStateMure::present(accessor))
        return nullptr;
    MemoryPState::MemoryPStateList* list = new MemoryPState::MemoryPStateList;
    list->push_back(new MemoryPStateMure(accessor));
    return list;
}

static MemoryPStateListFactoryMure memoryPStateListFactoryMure;

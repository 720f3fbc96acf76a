/*
 * Deletes the states a list holds when the list is destroyed.
 */
#include "features/MemoryPState.h"

MemoryPState::MemoryPStateList::~MemoryPStateList()
{
    for (MemoryPState* pstate : *this)
        delete pstate;
}

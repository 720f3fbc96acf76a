/*
 * Matches memory P-states by frequency; a null matches nothing, not even another null.
 */
#include "features/SameMemoryPState.h"

#include "features/MemoryPState.h"

bool SameMemoryPState::same(const MemoryPState* a, const MemoryPState* b)
{
    return a && b && a->frequency() == b->frequency();
}

/*
 * Looks up the enumerator registered for a family and hands the work to it; its exceptions pass
 * through to the caller.
 */
#include "features/MemoryPStateEnumerator.h"

MemoryPStateEnumerator::~MemoryPStateEnumerator() = default;

MemoryPStateEnumerator::MemoryPStatePairList* MemoryPStateEnumerator::enumerateForFamily(
    CPUFeatures::Family family, const CPUTopology* topology,
    const MemoryPStateTable::MemoryPStateTableList* tables, const MemoryPState::MemoryPStateList* blanks)
{
    MemoryPStateEnumerator* enumerator = forFamily(family);
    return enumerator ? enumerator->enumerate(topology, tables, blanks) : nullptr;
}

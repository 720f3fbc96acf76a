#include "features/NBPStateEnumerator.h"

NBPStateEnumerator::~NBPStateEnumerator() = default;

NBPStateEnumerator::NBPStatePairList* NBPStateEnumerator::enumerateForFamily(
    CPUFeatures::Family family, const CPUTopology* topology,
    const NBPStateTable::NBPStateTableList* tables, const NBPState::NBPStateList* blanks)
{
    NBPStateEnumerator* enumerator = forFamily(family);
    return enumerator ? enumerator->enumerate(topology, tables, blanks) : nullptr;
}

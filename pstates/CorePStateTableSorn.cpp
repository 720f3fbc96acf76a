/*
 * Fills a Sorn/Pirk table with CorePStateSorn objects, loading from firmware entries or registers
 * after the base class is set up.
 */
#include "pstates/CorePStateTableSorn.h"

#include "pstates/CorePStateSorn.h"

CorePStateTableSorn::CorePStateTableSorn(const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<PSSEntry>& entries, bool includeDisabled)
    : CorePStateTableSornPirk(accessor, cpu, true)
{
    // Must run in this body, not in a base constructor, so that the virtual makePState() resolves
    // to the Sorn version.
    loadEntries(entries, includeDisabled);
}

CorePStateTableSorn::CorePStateTableSorn(const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<XPSSEntry>& entries, bool includeDisabled)
    : CorePStateTableSornPirk(accessor, cpu, true)
{
    loadEntries(entries, includeDisabled);
}

CorePStateTableSorn::CorePStateTableSorn(const SystemAccessor& accessor, const CPU* cpu, Source from,
                                         bool includeDisabled)
    : CorePStateTableSornPirk(accessor, cpu, true)
{
    // The base was given true for boost support, so readLimits() also reads the boost state count
    // on this path.
    loadRegisters(from, includeDisabled);
}

CorePState* CorePStateTableSorn::makePState(const Origin& origin, bool includeDisabled) const
{
    return make<CorePStateSorn>(origin, includeDisabled);
}

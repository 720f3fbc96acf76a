/*
 * Fills a Sorn/Pirk table with CorePStatePirk objects. Each constructor first settles boost
 * support for the base class and then loads from firmware entries or registers.
 */
#include "pstates/CorePStateTablePirk.h"

#include "pstates/CorePStatePirk.h"

CorePStateTablePirk::CorePStateTablePirk(const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<PSSEntry>& entries, bool includeDisabled)
    : CorePStateTableSornPirk(accessor, cpu, CorePStatePirk::boostSupportedOn(accessor))
{
    loadEntries(entries, includeDisabled);
}

CorePStateTablePirk::CorePStateTablePirk(const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<XPSSEntry>& entries, bool includeDisabled)
    : CorePStateTableSornPirk(accessor, cpu, CorePStatePirk::boostSupportedOn(accessor))
{
    loadEntries(entries, includeDisabled);
}

CorePStateTablePirk::CorePStateTablePirk(const SystemAccessor& accessor, const CPU* cpu, Source from,
                                         bool includeDisabled)
    : CorePStateTableSornPirk(accessor, cpu, CorePStatePirk::boostSupportedOn(accessor))
{
    // Kept out of the base constructor: makePState() is still without its Pirk override while the
    // base is being built.
    loadRegisters(from, includeDisabled);
}

CorePState* CorePStateTablePirk::makePState(const Origin& origin, bool includeDisabled) const
{
    return make<CorePStatePirk>(origin, includeDisabled);
}

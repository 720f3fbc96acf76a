/*
 * Supplies Vesk tables to the generic list factory. The three overrides turn _PSS entries, XPSS
 * entries or a register source into a new CorePStateTableVesk for the one CPU passed in. They keep
 * nothing between calls; the inherited code decides which source is used and collects the tables.
 */
#include "pstates/CorePStateTableListFactoryVesk.h"

#include "pstates/CorePStateTableVesk.h"

CorePStateTableListFactoryVesk::CorePStateTableListFactoryVesk()
{
    registerFor(CPUFeatures::Vesk);
}

CorePStateTable* CorePStateTableListFactoryVesk::tableFromPSS(const SystemAccessor& accessor,
                                                              const CPU* cpu,
                                                              const std::vector<PSSEntry>& entries,
                                                              bool includeDisabled)
{
    // includeDisabled is passed on even for firmware entries, so filtering is up to the table and
    // not done here.
    return new CorePStateTableVesk(accessor, cpu, entries, includeDisabled);
}

CorePStateTable* CorePStateTableListFactoryVesk::tableFromXPSS(const SystemAccessor& accessor,
                                                               const CPU* cpu,
                                                               const std::vector<XPSSEntry>& entries,
                                                               bool includeDisabled)
{
    return new CorePStateTableVesk(accessor, cpu, entries, includeDisabled);
}

CorePStateTable* CorePStateTableListFactoryVesk::tableFromRegisters(const SystemAccessor& accessor,
                                                                    const CPU* cpu,
                                                                    CorePStateTable::Source source,
                                                                    bool includeDisabled)
{
    // The source goes through unchecked; the factory relies on the table constructor to interpret
    // it.
    return new CorePStateTableVesk(accessor, cpu, source, includeDisabled);
}

// This object exists for its constructor, which registers the factory during static
// initialization.
static CorePStateTableListFactoryVesk corePStateTableListFactoryVesk;

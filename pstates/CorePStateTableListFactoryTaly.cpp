/*
 * Supplies Taly tables to the generic list factory. Whether the data comes from _PSS entries, XPSS
 * entries or registers, the result is a new CorePStateTableTaly for the one CPU passed in. The
 * overrides hold no state, and the choice of source and the loop over CPUs are inherited.
 */
#include "pstates/CorePStateTableListFactoryTaly.h"

#include "pstates/CorePStateTableTaly.h"

CorePStateTableListFactoryTaly::CorePStateTableListFactoryTaly()
{
    registerFor(CPUFeatures::Taly);
}

CorePStateTable* CorePStateTableListFactoryTaly::tableFromPSS(const SystemAccessor& accessor,
                                                              const CPU* cpu,
                                                              const std::vector<PSSEntry>& entries,
                                                              bool includeDisabled)
{
    // The type of entries selects the constructor overload; the XPSS variant below looks the same
    // but resolves to a different one.
    return new CorePStateTableTaly(accessor, cpu, entries, includeDisabled);
}

CorePStateTable* CorePStateTableListFactoryTaly::tableFromXPSS(const SystemAccessor& accessor,
                                                               const CPU* cpu,
                                                               const std::vector<XPSSEntry>& entries,
                                                               bool includeDisabled)
{
    return new CorePStateTableTaly(accessor, cpu, entries, includeDisabled);
}

CorePStateTable* CorePStateTableListFactoryTaly::tableFromRegisters(const SystemAccessor& accessor,
                                                                    const CPU* cpu,
                                                                    CorePStateTable::Source source,
                                                                    bool includeDisabled)
{
    // The overload taking a source reads registers, so no firmware entries are needed on this
    // path.
    return new CorePStateTableTaly(accessor, cpu, source, includeDisabled);
}

// Registration is a side effect of constructing this object; without it nothing in this code would
// register the factory.
static CorePStateTableListFactoryTaly corePStateTableListFactoryTaly;

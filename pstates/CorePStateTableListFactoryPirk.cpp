/*
 * Supplies the tables for Pirk and Pirk2 to the generic list factory. One factory object serves
 * both, and each override returns a new CorePStateTablePirk for one CPU from _PSS entries, XPSS
 * entries or registers.
 */
#include "pstates/CorePStateTableListFactoryPirk.h"

#include "pstates/CorePStateTablePirk.h"

CorePStateTableListFactoryPirk::CorePStateTableListFactoryPirk()
{
    registerFor(CPUFeatures::Pirk);
    // Pirk2 needs no factory of its own: the table constructor finds out through
    // CorePStatePirk::boostSupportedOn() whether boost is supported.
    registerFor(CPUFeatures::Pirk2);
}

CorePStateTable* CorePStateTableListFactoryPirk::tableFromPSS(const SystemAccessor& accessor, const CPU* cpu,
                                                           const std::vector<PSSEntry>& entries,
                                                           bool includeDisabled)
{
    return new CorePStateTablePirk(accessor, cpu, entries, includeDisabled);
}

CorePStateTable* CorePStateTableListFactoryPirk::tableFromXPSS(const SystemAccessor& accessor, const CPU* cpu,
                                                            const std::vector<XPSSEntry>& entries,
                                                            bool includeDisabled)
{
    return new CorePStateTablePirk(accessor, cpu, entries, includeDisabled);
}

CorePStateTable* CorePStateTableListFactoryPirk::tableFromRegisters(const SystemAccessor& accessor,
                                                                 const CPU* cpu,
                                                                 CorePStateTable::Source source,
                                                                 bool includeDisabled)
{
    // One override covers the MSRs and the fused registers; the table constructor throws
    // CorePStateError for any other source.
    return new CorePStateTablePirk(accessor, cpu, source, includeDisabled);
}

static CorePStateTableListFactoryPirk corePStateTableListFactoryPirk;

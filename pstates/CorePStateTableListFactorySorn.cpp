/*
 * Supplies Sorn tables to the generic list factory. Each override returns a new
 * CorePStateTableSorn for one CPU, built from _PSS entries, XPSS entries or registers, and passes
 * includeDisabled through. List building and the fallback order are inherited unchanged.
 */
#include "pstates/CorePStateTableListFactorySorn.h"

#include "pstates/CorePStateTableSorn.h"

CorePStateTableListFactorySorn::CorePStateTableListFactorySorn()
{
    registerFor(CPUFeatures::Sorn);
}

CorePStateTable* CorePStateTableListFactorySorn::tableFromPSS(const SystemAccessor& accessor, const CPU* cpu,
                                                           const std::vector<PSSEntry>& entries,
                                                           bool includeDisabled)
{
    return new CorePStateTableSorn(accessor, cpu, entries, includeDisabled);
}

CorePStateTable* CorePStateTableListFactorySorn::tableFromXPSS(const SystemAccessor& accessor, const CPU* cpu,
                                                            const std::vector<XPSSEntry>& entries,
                                                            bool includeDisabled)
{
    return new CorePStateTableSorn(accessor, cpu, entries, includeDisabled);
}

CorePStateTable* CorePStateTableListFactorySorn::tableFromRegisters(const SystemAccessor& accessor,
                                                                 const CPU* cpu,
                                                                 CorePStateTable::Source source,
                                                                 bool includeDisabled)
{
    // Only Msr and Fused are valid here; for any other source the table constructor throws
    // CorePStateError instead of returning an empty table.
    return new CorePStateTableSorn(accessor, cpu, source, includeDisabled);
}

// Its constructor registers the factory during static initialization, so no other code here has to
// name this object.
static CorePStateTableListFactorySorn corePStateTableListFactorySorn;

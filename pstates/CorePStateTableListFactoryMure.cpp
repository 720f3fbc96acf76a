/*
 * Supplies Mure tables to the generic list factory, one new CorePStateTableMure per call, from
 * _PSS entries, XPSS entries or registers. Fused registers are ruled out twice: buildFromFused()
 * builds nothing and fallbackOrder() does not name them.
 */
#include "pstates/CorePStateTableListFactoryMure.h"

#include "pstates/CorePStateTableMure.h"

CorePStateTableListFactoryMure::CorePStateTableListFactoryMure()
{
    registerFor(CPUFeatures::Mure);
}

CorePStateTable* CorePStateTableListFactoryMure::tableFromPSS(const SystemAccessor& accessor, const CPU* cpu,
                                                           const std::vector<PSSEntry>& entries,
                                                           bool includeDisabled)
{
    return new CorePStateTableMure(accessor, cpu, entries, includeDisabled);
}

CorePStateTable* CorePStateTableListFactoryMure::tableFromXPSS(const SystemAccessor& accessor, const CPU* cpu,
                                                            const std::vector<XPSSEntry>& entries,
                                                            bool includeDisabled)
{
    return new CorePStateTableMure(accessor, cpu, entries, includeDisabled);
}

CorePStateTable* CorePStateTableListFactoryMure::tableFromRegisters(const SystemAccessor& accessor,
                                                                 const CPU* cpu,
                                                                 CorePStateTable::Source source,
                                                                 bool includeDisabled)
{
    // The table constructor accepts Msr only and throws CorePStateError for another source, so a
    // Fused request must not get this far.
    return new CorePStateTableMure(accessor, cpu, source, includeDisabled);
}

CorePStateTableListFactory::CorePStateTableList* CorePStateTableListFactoryMure::buildFromFused(const SystemAccessor&,
                                                                                               bool)
{
    // Returning null before a table is constructed keeps a fused request from ending in that
    // exception. Null means no list, which differs from an empty one.
    return nullptr;
}

std::vector<CorePStateTable::Source> CorePStateTableListFactoryMure::fallbackOrder() const
{
    // Firmware tables come before the MSRs; adding Fused here would only add a step that yields
    // null.
    return {CorePStateTable::Pss, CorePStateTable::Xpss, CorePStateTable::Msr};
}

static CorePStateTableListFactoryMure corePStateTableListFactoryMure;

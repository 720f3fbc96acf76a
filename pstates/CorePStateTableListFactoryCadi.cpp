/*
 * Supplies the Cadi tables for the generic list factory. The overrides differ only in what they
 * read from, _PSS entries, XPSS entries or registers, and each returns a new CorePStateTableCadi
 * for one CPU. Going through the CPUs and choosing a source are left to the inherited code.
 */
#include "pstates/CorePStateTableListFactoryCadi.h"

#include "pstates/CorePStateTableCadi.h"

CorePStateTableListFactoryCadi::CorePStateTableListFactoryCadi()
{
    registerFor(CPUFeatures::Cadi);
}

CorePStateTable* CorePStateTableListFactoryCadi::tableFromPSS(const SystemAccessor& accessor, const CPU* cpu,
                                                           const std::vector<PSSEntry>& entries,
                                                           bool includeDisabled)
{
    return new CorePStateTableCadi(accessor, cpu, entries, includeDisabled);
}

CorePStateTable* CorePStateTableListFactoryCadi::tableFromXPSS(const SystemAccessor& accessor, const CPU* cpu,
                                                            const std::vector<XPSSEntry>& entries,
                                                            bool includeDisabled)
{
    return new CorePStateTableCadi(accessor, cpu, entries, includeDisabled);
}

CorePStateTable* CorePStateTableListFactoryCadi::tableFromRegisters(const SystemAccessor& accessor,
                                                                 const CPU* cpu,
                                                                 CorePStateTable::Source source,
                                                                 bool includeDisabled)
{
    // The source is handed on unchanged, so the table constructor, not the factory, decides which
    // registers to read.
    return new CorePStateTableCadi(accessor, cpu, source, includeDisabled);
}

// Constructing this object during static initialization is what runs registerFor().
static CorePStateTableListFactoryCadi corePStateTableListFactoryCadi;

/*
 * Builds lists of Brix P-state tables. build() sends a request by source either to the inherited
 * _PSS and XPSS builders, for which tableFromPSS() and tableFromXPSS() create the table objects,
 * or to buildGenerated(), which walks the CPU topology itself. The static object at the end
 * registers the factory through its constructor.
 */
#include "pstates/CorePStateTableListFactoryBrix.h"

#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTableBrix.h"
#include "pstates/PStateControl.h"

CorePStateTableListFactoryBrix::CorePStateTableListFactoryBrix()
{
    registerFor(CPUFeatures::Brix);
}

CorePStateTable::CorePStateTableList* CorePStateTableListFactoryBrix::buildGenerated(
    const SystemAccessor& accessor)
{
    CorePStateTableList* list = new CorePStateTableList;
    const CPUTopology* topology = accessor.topology();
    // Without a topology the result is an empty list, not the null that build() returns for a
    // source it does not handle.
    if (!topology)
        return list;
    for (const CPU* cpu : topology->cpus()) {
        // Unsupported CPUs are skipped, so a list index is not a CPU index: if the second of three
        // CPUs is unsupported, entry 1 is the third CPU.
        if (PStateControl::isSupported(accessor, cpu))
            list->push_back(new CorePStateTableBrix(accessor, cpu));
    }
    return list;
}

CorePStateTable::CorePStateTableList* CorePStateTableListFactoryBrix::build(
    CorePStateTable::Source source, const SystemAccessor& accessor, bool includeDisabled)
{
    switch (source) {
    case CorePStateTable::Pss:
        return buildFromPSS(accessor, includeDisabled);
    case CorePStateTable::Xpss:
        return buildFromXPSS(accessor, includeDisabled);
    case CorePStateTable::Generated:
        return buildGenerated(accessor);
    default:
        // The register sources end up here; null says that no list was built.
        return nullptr;
    }
}

std::vector<CorePStateTable::Source> CorePStateTableListFactoryBrix::fallbackOrder() const
{
    return {CorePStateTable::Pss, CorePStateTable::Xpss, CorePStateTable::Generated};
}

CorePStateTable* CorePStateTableListFactoryBrix::tableFromPSS(const SystemAccessor& accessor,
                                                              const CPU* cpu,
                                                              const std::vector<PSSEntry>& entries,
                                                              bool)
{
    // The unnamed flag is includeDisabled, dropped because this table constructor has no parameter
    // for it.
    return new CorePStateTableBrix(accessor, cpu, entries);
}

CorePStateTable* CorePStateTableListFactoryBrix::tableFromXPSS(const SystemAccessor& accessor,
                                                               const CPU* cpu,
                                                               const std::vector<XPSSEntry>& entries,
                                                               bool)
{
    return new CorePStateTableBrix(accessor, cpu, entries);
}

static CorePStateTableListFactoryBrix corePStateTableListFactoryBrix;

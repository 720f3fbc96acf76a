/*
 * Produces a list of P-state tables, one per supported CPU that yields P-states, from the first
 * source that gives any. The public create goes through build to a builder per source, and these
 * end in two shared loops over the CPUs: one for registers, one for firmware entries. The loops
 * call the tableFrom hooks, which return null unless a family overrides them. A null or empty
 * table is dropped, an empty list becomes null, and null is what sends create on to the next
 * source. Lists and tables are held by unique_ptr until they are handed over.
 */
#include "pstates/CorePStateTableListFactory.h"

#include "app/LogStream.h"
#include "lowlevel/ACPIException.h"
#include "lowlevel/ACPITables.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/PSSEntry.h"
#include "lowlevel/PSS_generic.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "lowlevel/XPSS_generic.h"
#include "pstates/CorePStateTable.h"
#include "pstates/PStateControl.h"
#include "pstates/UnreadBoostedCount.h"

#include <memory>
#include <string>

namespace {

typedef CorePStateTable::CorePStateTableList CorePStateTableList;

// Hands the list to the caller, or deletes it and yields null when it holds no table.
CorePStateTableList* unlessEmpty(std::unique_ptr<CorePStateTableList> list)
{
    return list->empty() ? nullptr : list.release();
}

// Appends a table that holds P-states; an empty one is deleted.
void appendIfFilled(CorePStateTableList& list, CorePStateTable* made)
{
    // The table is released only after push_back has succeeded; if the list cannot grow, the
    // exception still deletes the table.
    std::unique_ptr<CorePStateTable> table(made);
    if (!table || table->pstates.empty())
        return;
    list.push_back(table.get());
    table.release();
}

} // namespace

CorePStateTableList* CorePStateTableListFactory::create(const CorePStateTableListFactoryParam& param)
{
    // Custom is refused here, ahead of the fallback, so it yields null even when strict is false.
    if (!param.systemAccessor || param.source == CorePStateTable::Custom)
        return nullptr;
    const SystemAccessor& accessor = *param.systemAccessor;
    // Auto has no builder and gets null here, so it goes straight to the fallback; together with
    // strict it yields nothing.
    if (CorePStateTableList* list = build(param.source, accessor, param.includeDisabled))
        return list;
    if (param.strict)
        return nullptr;
    // The asked source is not skipped in this round: a failed request for Msr tries Pss, Xpss, Msr
    // again and then Fused.
    for (CorePStateTable::Source source : fallbackOrder()) {
        if (CorePStateTableList* list = build(source, accessor, param.includeDisabled))
            return list;
    }
    return nullptr;
}

CorePStateTableList* CorePStateTableListFactory::buildFromPSS(const SystemAccessor& accessor,
                                                              bool includeDisabled)
{
    // The decoder and the entry type must belong together, since the decoder fills a vector of
    // that entry type.
    return buildFromACPI<PSS_generic, PSSEntry>(accessor, includeDisabled);
}

CorePStateTableList* CorePStateTableListFactory::buildFromXPSS(const SystemAccessor& accessor,
                                                               bool includeDisabled)
{
    return buildFromACPI<XPSS_generic, XPSSEntry>(accessor, includeDisabled);
}

CorePStateTableList* CorePStateTableListFactory::buildFromMSRs(const SystemAccessor& accessor,
                                                               bool includeDisabled)
{
    return buildFromRegisters(accessor, CorePStateTable::Msr, includeDisabled);
}

CorePStateTableList* CorePStateTableListFactory::buildFromFused(const SystemAccessor& accessor,
                                                                bool includeDisabled)
{
    return buildFromRegisters(accessor, CorePStateTable::Fused, includeDisabled);
}

CorePStateTableList* CorePStateTableListFactory::build(CorePStateTable::Source source,
                                                       const SystemAccessor& accessor,
                                                       bool includeDisabled)
{
    switch (source) {
    case CorePStateTable::Pss:
        return buildFromPSS(accessor, includeDisabled);
    case CorePStateTable::Xpss:
        return buildFromXPSS(accessor, includeDisabled);
    case CorePStateTable::Msr:
        return buildFromMSRs(accessor, includeDisabled);
    case CorePStateTable::Fused:
        return buildFromFused(accessor, includeDisabled);
    default:
        return nullptr;
    }
}

std::vector<CorePStateTable::Source> CorePStateTableListFactory::fallbackOrder() const
{
    // Firmware tables come before the registers, so a fallback reaches the MSRs only when neither
    // kind of firmware entry gave a list.
    return {CorePStateTable::Pss, CorePStateTable::Xpss, CorePStateTable::Msr, CorePStateTable::Fused};
}

// This default and the two below make a source unavailable without an error: each CPU gets null,
// the list stays empty, and the builder reports null.
CorePStateTable* CorePStateTableListFactory::tableFromPSS(const SystemAccessor&, const CPU*,
                                                          const std::vector<PSSEntry>&, bool)
{
    return nullptr;
}

CorePStateTable* CorePStateTableListFactory::tableFromXPSS(const SystemAccessor&, const CPU*,
                                                           const std::vector<XPSSEntry>&, bool)
{
    return nullptr;
}

CorePStateTable* CorePStateTableListFactory::tableFromRegisters(const SystemAccessor&, const CPU*,
                                                                CorePStateTable::Source, bool)
{
    return nullptr;
}

CorePStateTableList* CorePStateTableListFactory::buildFromRegisters(const SystemAccessor& accessor,
                                                                    CorePStateTable::Source source,
                                                                    bool includeDisabled)
{
    std::unique_ptr<CorePStateTableList> list(new CorePStateTableList);
    const CPUTopology* topology = accessor.topology();
    if (!topology)
        return nullptr;
    // Tables follow the topology's CPU order, but CPUs that are unsupported or have no P-states
    // leave no gap. A position in the list is therefore no CPU number; a table's own cpu() tells
    // whose it is.
    for (const CPU* cpu : topology->cpus()) {
        if (PStateControl::isSupported(accessor, cpu))
            appendIfFilled(*list, tableFromRegisters(accessor, cpu, source, includeDisabled));
    }
    return unlessEmpty(std::move(list));
}

// A fresh reader each time: the firmware tables are read anew for every build.
template <class Decoder, class Entry>
CorePStateTableList* CorePStateTableListFactory::buildFromACPI(const SystemAccessor& accessor,
                                                               bool includeDisabled)
{
    std::unique_ptr<CorePStateTableList> list(new CorePStateTableList);
    const CPUTopology* topology = accessor.topology();
    const CPU* first = PStateControl::firstCPU(accessor);
    // The firmware tables are read once, through the first CPU's memory access, and serve all CPUs
    // in the loop.
    if (!topology || !first || !accessor.memory(first))
        return nullptr;
    // The list is declared outside the try block, so tables already appended survive an exception.
    // If reading fails at the third CPU, the first two can still form a list that wins over the
    // fallback sources.
    try {
        ACPITables tables(accessor.memory(first));
        Decoder decoder(tables);
        for (const CPU* cpu : topology->cpus()) {
            if (!PStateControl::isSupported(accessor, cpu))
                continue;
            // A new vector for each CPU keeps one CPU's entries out of the next one's table.
            std::vector<Entry> entries;
            // A result of 0 is the decoder's success; a CPU with another result, or with no
            // entries, is passed over and the loop goes on.
            if (decoder.get(cpu, entries) == 0 && !entries.empty())
                appendIfFilled(*list, tableFromEntries(accessor, cpu, entries, includeDisabled));
        }
    } catch (const ACPIException&) {
        // Unreadable firmware tables end the build; the tables made so far stay.
    }
    // Firmware entries count from the first unboosted P-state: without the boosted count no
    // entry can be placed on its register.
    const std::string unread = UnreadBoostedCount::reason(list.get());
    // A reason given here discards the whole list, not single tables. The null return lets a
    // request that is not strict go on to the next source, and the unique_ptr deletes the tables'
    // list.
    if (!unread.empty()) {
        logWarn << "The firmware's P-state tables are not used: " << unread.c_str() << std::flush;
        return nullptr;
    }
    return unlessEmpty(std::move(list));
}

// The two overloads let the buildFromACPI template reach the right family hook: the entry type
// chooses between tableFromPSS and tableFromXPSS at compile time.
CorePStateTable* CorePStateTableListFactory::tableFromEntries(const SystemAccessor& accessor,
                                                              const CPU* cpu,
                                                              const std::vector<PSSEntry>& entries,
                                                              bool includeDisabled)
{
    return tableFromPSS(accessor, cpu, entries, includeDisabled);
}

CorePStateTable* CorePStateTableListFactory::tableFromEntries(const SystemAccessor& accessor,
                                                              const CPU* cpu,
                                                              const std::vector<XPSSEntry>& entries,
                                                              bool includeDisabled)
{
    return tableFromXPSS(accessor, cpu, entries, includeDisabled);
}

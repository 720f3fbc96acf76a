#ifndef VANTREL_PSTATES_COREPSTATETABLELISTFACTORY_H
#define VANTREL_PSTATES_COREPSTATETABLELISTFACTORY_H

#include "app/FamilyFactory.h"
#include "pstates/CorePStateTable.h"
#include "pstates/CorePStateTableListFactoryParam.h"

#include <vector>

struct PSSEntry;
struct XPSSEntry;

// Builds the table list of a source with the fixed fallback order: the asked source once,
// then (unless strict) _PSS, XPSS, the MSRs and the fused registers, the first list that
// is not null winning. Custom yields null; Auto only falls back. The family factories
// supply their table constructors; a family without a source returns null for it.
class CorePStateTableListFactory
    : public FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>
{
public:
    typedef CorePStateTable::CorePStateTableList CorePStateTableList;

    // The list, owned by the caller, or null when no table could be built.
    CorePStateTableList* create(const CorePStateTableListFactoryParam& param) override;

    // One builder per source; null when no CPU got a table from that source.
    virtual CorePStateTableList* buildFromPSS(const SystemAccessor& accessor, bool includeDisabled);
    virtual CorePStateTableList* buildFromXPSS(const SystemAccessor& accessor, bool includeDisabled);
    virtual CorePStateTableList* buildFromMSRs(const SystemAccessor& accessor, bool includeDisabled);
    virtual CorePStateTableList* buildFromFused(const SystemAccessor& accessor, bool includeDisabled);

protected:
    // The builder of one source; null for a source the family cannot read (and for Auto
    // and Custom).
    virtual CorePStateTableList* build(CorePStateTable::Source source, const SystemAccessor& accessor,
                                       bool includeDisabled);
    // The sources tried, in order, when the asked one failed and strict is false.
    virtual std::vector<CorePStateTable::Source> fallbackOrder() const;

    // The family's table constructors; null where the family lacks the source. They may
    // return empty tables, which the builders drop.
    virtual CorePStateTable* tableFromPSS(const SystemAccessor& accessor, const CPU* cpu,
                                          const std::vector<PSSEntry>& entries, bool includeDisabled);
    virtual CorePStateTable* tableFromXPSS(const SystemAccessor& accessor, const CPU* cpu,
                                           const std::vector<XPSSEntry>& entries, bool includeDisabled);
    virtual CorePStateTable* tableFromRegisters(const SystemAccessor& accessor, const CPU* cpu,
                                                CorePStateTable::Source source, bool includeDisabled);

private:
    CorePStateTableList* buildFromRegisters(const SystemAccessor& accessor,
                                            CorePStateTable::Source source, bool includeDisabled);
    template <class Decoder, class Entry>
    CorePStateTableList* buildFromACPI(const SystemAccessor& accessor, bool includeDisabled);
    CorePStateTable* tableFromEntries(const SystemAccessor& accessor, const CPU* cpu,
                                      const std::vector<PSSEntry>& entries, bool includeDisabled);
    CorePStateTable* tableFromEntries(const SystemAccessor& accessor, const CPU* cpu,
                                      const std::vector<XPSSEntry>& entries, bool includeDisabled);
};

#endif

#ifndef VANTREL_PSTATES_COREPSTATETABLESORN_H
#define VANTREL_PSTATES_COREPSTATETABLESORN_H

#include "pstates/CorePStateTableSornPirk.h"

// The core P-state table of one Sorn CPU, holding CorePStateSorn objects.
class CorePStateTableSorn : public CorePStateTableSornPirk
{
public:
    // From firmware entries: the boosted P-states (read from the MSRs) first, then one
    // P-state per entry; source ends as Pss or Xpss.
    CorePStateTableSorn(const SystemAccessor& accessor, const CPU* cpu, const std::vector<PSSEntry>& entries,
                        bool includeDisabled);
    CorePStateTableSorn(const SystemAccessor& accessor, const CPU* cpu, const std::vector<XPSSEntry>& entries,
                        bool includeDisabled);
    // From the eight P-state registers of source Msr or Fused; throws CorePStateError
    // "PStateTableSorn: Unknown Source" for any other source.
    CorePStateTableSorn(const SystemAccessor& accessor, const CPU* cpu, Source source, bool includeDisabled);

protected:
    CorePState* makePState(const Origin& origin, bool includeDisabled) const override;
    const char* tableName() const override { return "PStateTableSorn"; }
};

#endif

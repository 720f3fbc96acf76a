#ifndef VANTREL_PSTATES_COREPSTATETABLEPIRK_H
#define VANTREL_PSTATES_COREPSTATETABLEPIRK_H

#include "pstates/CorePStateTableSornPirk.h"

// The core P-state table of one Pirk CPU, holding CorePStatePirk objects.
class CorePStateTablePirk : public CorePStateTableSornPirk
{
public:
    // From firmware entries: the boosted P-states (read from the MSRs) first, then one
    // P-state per entry; source ends as Pss or Xpss.
    CorePStateTablePirk(const SystemAccessor& accessor, const CPU* cpu, const std::vector<PSSEntry>& entries,
                        bool includeDisabled);
    CorePStateTablePirk(const SystemAccessor& accessor, const CPU* cpu, const std::vector<XPSSEntry>& entries,
                        bool includeDisabled);
    // From the eight P-state registers of source Msr or Fused; throws CorePStateError
    // "PStateTablePirk: Unknown Source" for any other source.
    CorePStateTablePirk(const SystemAccessor& accessor, const CPU* cpu, Source source, bool includeDisabled);

    // False on a Pirk2: the table then never reads D18F4x15C and holds no boosted P-state.
    bool boostSupported() const { return m_boostSupported; }

protected:
    CorePState* makePState(const Origin& origin, bool includeDisabled) const override;
    const char* tableName() const override { return "PStateTablePirk"; }
};

#endif

#ifndef VANTREL_PSTATES_COREPSTATETABLEVESK_H
#define VANTREL_PSTATES_COREPSTATETABLEVESK_H

#include "pstates/CorePStateTableBase.h"

#include <cstdint>
#include <vector>

// The core P-state table of one Vesk CPU, with the processor's limits from the COFVID
// status register and the write-back of the table into the five P-state MSRs followed by the
// node's "PState Max Value".
class CorePStateTableVesk : public CorePStateTableBase
{
public:
    // From firmware entries: the boosted P-states (read from the MSRs) first, then one
    // P-state per entry; source ends as Pss or Xpss.
    CorePStateTableVesk(const SystemAccessor& accessor, const CPU* cpu,
                        const std::vector<PSSEntry>& entries, bool includeDisabled);
    CorePStateTableVesk(const SystemAccessor& accessor, const CPU* cpu,
                        const std::vector<XPSSEntry>& entries, bool includeDisabled);
    // From the five P-state registers of source Msr or Fused; throws CorePStateError
    // "PStateTableVesk: Unknown Source" for any other source.
    CorePStateTableVesk(const SystemAccessor& accessor, const CPU* cpu, Source source,
                        bool includeDisabled);

    uint32_t maxFrequency() const override;

protected:
    CorePState* makePState(const Origin& origin, bool includeDisabled) const override;
    const char* tableName() const override { return "PStateTableVesk"; }
    int registerCount() const override;
    void readLimits() override;
    // The boosted P-states only on processors with boost.
    uint8_t boostedToLoad() const override;
    bool ownsPState(const CorePState* pstate) const override;
    bool writePState(const CorePState& pstate) override;
};

#endif

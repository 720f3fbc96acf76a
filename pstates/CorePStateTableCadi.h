#ifndef VANTREL_PSTATES_COREPSTATETABLECADI_H
#define VANTREL_PSTATES_COREPSTATETABLECADI_H

#include "pstates/CorePStateTableBase.h"

#include <cstdint>
#include <vector>

// The core P-state table of one Cadi CPU: its CorePStateCadi objects in table order, the
// limits of the COFVID status register, the boosted count, and the write-back of the table
// (PstateMaxVal is set over all the node's tables by CorePStateTableWriter). The Mure table
// is the same with 8-bit VID limits from D18F5x17C and no fused source.
class CorePStateTableCadi : public CorePStateTableBase
{
public:
    // From firmware entries: the boosted P-states (read from the MSRs) first, then one
    // P-state per entry; source ends as Pss or Xpss.
    CorePStateTableCadi(const SystemAccessor& accessor, const CPU* cpu, const std::vector<PSSEntry>& entries,
                        bool includeDisabled);
    CorePStateTableCadi(const SystemAccessor& accessor, const CPU* cpu, const std::vector<XPSSEntry>& entries,
                        bool includeDisabled);
    // From the eight P-state registers of source Msr or Fused; throws CorePStateError
    // "PStateTableCadi: Unknown Source" for any other source, before reading anything.
    CorePStateTableCadi(const SystemAccessor& accessor, const CPU* cpu, Source source, bool includeDisabled);

    uint32_t maxFrequency() const override;

protected:
    // Loads nothing: the Mure table loads itself.
    CorePStateTableCadi(const SystemAccessor& accessor, const CPU* cpu);

    CorePState* makePState(const Origin& origin, bool includeDisabled) const override;
    const char* tableName() const override { return "PStateTableCadi"; }
    void readLimits() override;
    // The VID limits where the status register does not hold them (Mure: D18F5x17C).
    virtual void readVidLimits();
    bool ownsPState(const CorePState* pstate) const override;
    bool writePState(const CorePState& pstate) override;
};

#endif

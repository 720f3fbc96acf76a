#ifndef VANTREL_PSTATES_COREPSTATETABLETALY_H
#define VANTREL_PSTATES_COREPSTATETABLETALY_H

#include "pstates/CorePStateTableBase.h"

#include <cstdint>
#include <vector>

// The core P-state table of one Taly CPU: its P-states in table order, the processor's
// limits from the COFVID status register, the two FMax-workaround flags, and the
// write-back into the P-state MSRs followed by the node's "PState Max Value". Where the
// workaround is present and P1 disagrees with its fused value, P1 is written inside a
// fixed sequence on D18F3x64 (HTC off) and D18F4x1E4.
class CorePStateTableTaly : public CorePStateTableBase
{
public:
    // NB_CFG bit 36: the FMax workaround is present.
    static constexpr uint32_t MSR_C001_001F = 0xC001001Fu;
    static constexpr unsigned NBCFG_FMAX_WORKAROUND_SHIFT = 36;
    // P1's register and its fused copy.
    static constexpr uint32_t MSR_C001_0065 = 0xC0010065u;
    static constexpr uint16_t D18F4x1E4 = 0x1E4;
    // FID [5:0], DID [8:6] and VID [15:9], alike in both layouts.
    static constexpr uint32_t COF_VID_FIELDS_MASK = 0xFFFFu;
    // [0] HTC enable.
    static constexpr uint8_t D18F3x64 = 0x64;
    static constexpr uint32_t HTC_ENABLE = 1u << 0;

    // From firmware entries: one P-state per entry; source ends as Pss or Xpss.
    CorePStateTableTaly(const SystemAccessor& accessor, const CPU* cpu,
                        const std::vector<PSSEntry>& entries, bool includeDisabled);
    CorePStateTableTaly(const SystemAccessor& accessor, const CPU* cpu,
                        const std::vector<XPSSEntry>& entries, bool includeDisabled);
    // From the eight P-state registers of source Msr or Fused; throws CorePStateError
    // "PStateTableTaly: Unknown Source" for any other source.
    CorePStateTableTaly(const SystemAccessor& accessor, const CPU* cpu, Source source,
                        bool includeDisabled);

    uint32_t maxFrequency() const override;
    bool hasFMaxWorkaround() const { return m_hasFMaxWorkaround; }
    bool p1DiffersFromFused() const { return m_p1DiffersFromFused; }

    // Whether the processor model can have the FMax workaround: model 3 or 4 from stepping
    // 1, or any model above 4.
    static bool modelQualifies(int model, int stepping);

protected:
    CorePState* makePState(const Origin& origin, bool includeDisabled) const override;
    const char* tableName() const override { return "PStateTableTaly"; }
    void readLimits() override;
    // No zero rule: VID 0 is 1.55 V.
    double vidVoltage(uint8_t vid) const override;
    bool ownsPState(const CorePState* pstate) const override;
    // P1 is written inside the sequence when it differs from its fused value; HTC is never
    // left off.
    bool writePState(const CorePState& pstate) override;
    // A Taly table without P-states names no node: nothing is written, 0 is read.
    bool emptyTableNamesNode() const override { return false; }

private:
    // What the P1 sequence saved before C001_0065 is written.
    struct P1Sequence
    {
        bool htcRead = false;
        uint32_t htc = 0;
        bool fusedRead = false;
        uint32_t fused = 0;
    };

    P1Sequence prepareP1(const CPU* cpu) const;
    void finishP1(const CPU* cpu, const P1Sequence& saved) const;

    bool m_hasFMaxWorkaround = false;
    bool m_p1DiffersFromFused = false;
};

#endif

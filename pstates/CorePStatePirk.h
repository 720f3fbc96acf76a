#ifndef VANTREL_PSTATES_COREPSTATEPIRK_H
#define VANTREL_PSTATES_COREPSTATEPIRK_H

#include "pstates/CorePStateSornPirk.h"

// One Pirk or Pirk2 (family 14h) core P-state: no core FID; the node's main-PLL frequency is
// divided by DIDMSD [8:4] (the integer part) and DIDLSD [3:0] (quarter steps). On Pirk2 the
// boosted count is taken as 0. Of the base's single-code operations, fid() answers 0 and
// setFid stores nothing; did() and setDid are DIDMSD.
class CorePStatePirk : public CorePStateSornPirk
{
public:
    CorePStatePirk(const SystemAccessor& accessor, const CPU* cpu);
    CorePStatePirk(const SystemAccessor& accessor, const CPU* cpu, const PSSEntry& entry, bool includeDisabled);
    CorePStatePirk(const SystemAccessor& accessor, const CPU* cpu, const XPSSEntry& entry, bool includeDisabled);
    CorePStatePirk(const SystemAccessor& accessor, const CPU* cpu, uint32_t msr, bool includeDisabled);
    CorePStatePirk(const SystemAccessor& accessor, const CPU* cpu, uint16_t offset, bool includeDisabled);
    CorePStatePirk(const CorePStatePirk& other) = default;

    CorePStatePirk* clone() const override;
    uint32_t frequency() const override;
    bool operator==(const PState& other) const override;
    bool operator<(const PState& other) const override;

    uint8_t fid() const override { return 0; }
    void setFid(uint8_t) override {}
    uint8_t did() const override { return code8to4(); }
    void setDid(uint8_t didMsd) override { setCode8to4(didMsd); }
    uint8_t didLsd() const { return code3to0(); }
    uint8_t didMsd() const { return code8to4(); }
    void setDidLsd(uint8_t didLsd) { setCode3to0(didLsd); }
    void setDidMsd(uint8_t didMsd) { setCode8to4(didMsd); }
    void setPllFreqId(uint8_t fid) { setMainPllFid(fid); }
    void setPllFreqIdEnabled(bool enabled) { setMainPllFidEnabled(enabled); }
    bool boostSupported() const { return m_boostSupported; }

    // The divisor of the two codes: DIDMSD + DIDLSD / 4 + 1 for DIDLSD 0-3 and DIDMSD 0-25;
    // with DIDLSD 0, DIDMSD 26, 27, 29, 30 give 32, 64, 128, 512; every other pair 1.
    static double coreDivisor(uint8_t didLsd, uint8_t didMsd);
    // False when the topology's first CPU is a Pirk2: no boosted P-states then.
    static bool boostSupportedOn(const SystemAccessor& accessor);
};

#endif

#ifndef VANTREL_PSTATES_COREPSTATESORN_H
#define VANTREL_PSTATES_COREPSTATESORN_H

#include "pstates/CorePStateSornPirk.h"

// One Sorn (family 12h) core P-state: FID [8:4] and DID [3:0] give the frequency, with a FID
// offset of 16 (or 32 when the node's D18F4x15C[30] is set). Boosted P-states sit below P0 in
// the register numbering.
class CorePStateSorn : public CorePStateSornPirk
{
public:
    // Blank: every field 0, both indexes 255; the node values are read.
    CorePStateSorn(const SystemAccessor& accessor, const CPU* cpu);
    // From firmware entries: Control n selects MSR C001_0064 + boosted + n. Throw
    // CorePStateError for a disabled P-state (unless includeDisabled), an out-of-range
    // Control and an XPSS Control that is not 8 bytes long.
    CorePStateSorn(const SystemAccessor& accessor, const CPU* cpu, const PSSEntry& entry, bool includeDisabled);
    CorePStateSorn(const SystemAccessor& accessor, const CPU* cpu, const XPSSEntry& entry, bool includeDisabled);
    // From P-state MSR msr (C001_0064 + n).
    CorePStateSorn(const SystemAccessor& accessor, const CPU* cpu, uint32_t msr, bool includeDisabled);
    // From the fused register at offset D18F4x1E0 + 4n, read under a FusedReadGuard.
    CorePStateSorn(const SystemAccessor& accessor, const CPU* cpu, uint16_t offset, bool includeDisabled);
    CorePStateSorn(const CorePStateSorn& other) = default;

    CorePStateSorn* clone() const override;
    uint32_t frequency() const override;
    bool operator==(const PState& other) const override;
    bool operator<(const PState& other) const override;

    uint8_t fid() const override { return code8to4(); }
    uint8_t did() const override { return code3to0(); }
    void setFid(uint8_t fid) override { setCode8to4(fid); }
    void setDid(uint8_t did) override { setCode3to0(did); }
    bool fidOffset32() const { return m_fidOffset32; }
    void setFidOffsetFlag(bool offset32) { m_fidOffset32 = offset32; }

    // The divisor of a DID code: 1, 1.5, 2, 3, 4, 6, 8, 12, 16 for 0-8, 16 for 14, else 0.
    static double coreDivisor(uint8_t did);
};

#endif

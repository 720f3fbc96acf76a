#ifndef VANTREL_PSTATES_COREPSTATECADI_H
#define VANTREL_PSTATES_COREPSTATECADI_H

#include "lowlevel/PSSEntry.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class SystemAccessor;

// One Cadi (family 15h, models 00h-0Fh) core P-state: FID [5:0], DID [8:6], a 7-bit VID in
// [15:9] and the NB P-state it requests [22]. It applies to its own CPU only; the
// transition domains group CPUs. Boosted P-states sit below P0 in the register numbering.
// The Mure P-state is the same with an 8-bit VID and no fused source.
class CorePStateCadi : public CorePState
{
public:
    static constexpr uint32_t MSR_C001_0064 = 0xC0010064u;
    static constexpr int PSTATE_REGISTER_COUNT = 8;

    static constexpr unsigned FID_SHIFT = 0;         // [5:0]
    static constexpr uint64_t FID_MASK = 0x3Fu;
    static constexpr unsigned DID_SHIFT = 6;         // [8:6]
    static constexpr uint64_t DID_MASK = 0x7u;
    static constexpr unsigned VID_SHIFT = 9;         // [15:9], Mure [16:9]
    static constexpr uint64_t VID_MASK = 0x7Fu;
    static constexpr uint64_t VID_MASK_8BIT = 0xFFu;
    static constexpr unsigned NBPSTATE_SHIFT = 22;   // [22]
    static constexpr unsigned IDDVALUE_SHIFT = 32;   // [39:32]
    static constexpr uint64_t IDDVALUE_MASK = 0xFFu;
    static constexpr unsigned IDDDIV_SHIFT = 40;     // [41:40]
    static constexpr uint64_t IDDDIV_MASK = 0x3u;
    static constexpr unsigned ENABLE_SHIFT = 63;
    static constexpr uint16_t D18F4x1E0 = 0x1E0;
    static constexpr unsigned FUSED_NBPSTATE_SHIFT = 16;  // [16]
    static constexpr unsigned FUSED_IDDVALUE_SHIFT = 17;  // [24:17]
    static constexpr unsigned FUSED_IDDDIV_SHIFT = 25;    // [26:25]
    static constexpr unsigned FUSED_ENABLE_SHIFT = 27;    // [27]
    static constexpr uint8_t NB_FUNCTION4 = 4;
    static constexpr uint16_t D18F4x15C = 0x15C;     // [4:2] boosted P-states of the node
    static constexpr unsigned NUMBOOSTSTATES_SHIFT = 2;
    static constexpr uint32_t NUMBOOSTSTATES_MASK = 0x7u;

    // Blank: every field 0, both indexes 255; reads nothing.
    CorePStateCadi(const SystemAccessor& accessor, const CPU* cpu);
    // From firmware entries: Control n selects MSR C001_0064 + boosted + n (for XPSS the
    // first four Control bytes; the first byte gives the indexes). Throw CorePStateError for
    // a disabled P-state (unless includeDisabled), an out-of-range Control and an XPSS Control
    // that is not 8 bytes long.
    CorePStateCadi(const SystemAccessor& accessor, const CPU* cpu, const PSSEntry& entry, bool includeDisabled);
    CorePStateCadi(const SystemAccessor& accessor, const CPU* cpu, const XPSSEntry& entry, bool includeDisabled);
    // From P-state MSR msr (C001_0064 + n).
    CorePStateCadi(const SystemAccessor& accessor, const CPU* cpu, uint32_t msr, bool includeDisabled);
    // From the fused register at offset D18F4x1E0 + 4n.
    CorePStateCadi(const SystemAccessor& accessor, const CPU* cpu, uint16_t offset, bool includeDisabled);
    CorePStateCadi(const CorePStateCadi& other) = default;
    CorePStateCadi& operator=(const CorePStateCadi&) = delete;
    ~CorePStateCadi() override;

    CorePStateCadi* clone() const override;
    std::string name() const override;
    uint32_t frequency() const override;
    double voltage() const override;
    // Equal: the same class, CPUs of one APIC ID, the same FID, VID and DID.
    bool operator==(const PState& other) const override;
    bool operator<(const PState& other) const override;

    bool isEnabled() const override { return m_enabled; }
    int softwareIndex() const override { return m_softwareIndex; }
    int hardwareIndex() const override { return m_hardwareIndex; }
    bool isBoosted() const override { return m_softwareIndex < 0; }
    uint8_t fid() const override { return m_fid; }
    uint8_t vid() const override { return m_vid; }
    uint8_t did() const override { return m_did; }
    const std::vector<const CPU*>& cpus() const override { return m_cpus; }
    const CPU* cpu() const override { return m_cpu; }
    uint32_t nbFrequency() const override { return 0; }
    double nbVoltage() const override { return 0.0; }
    const PSSEntry* pssEntry() const override { return m_pssEntry ? &*m_pssEntry : nullptr; }
    const XPSSEntry* xpssEntry() const override { return m_xpssEntry ? &*m_xpssEntry : nullptr; }

    void setEnabled(bool enabled) override { m_enabled = enabled; }
    void setFid(uint8_t fid) override { m_fid = fid; }
    void setVid(uint8_t vid) override { m_vid = vid; }
    void setDid(uint8_t did) override { m_did = did; }
    void setHardwareIndex(int index) override { m_hardwareIndex = index; }
    void setSoftwareIndex(int index) { m_softwareIndex = index; }
    void setNbPState(uint8_t nbPState) { m_nbPState = nbPState; }
    void setIddDiv(uint8_t iddDiv) { m_iddDiv = iddDiv; }
    void setIddValue(uint8_t iddValue) { m_iddValue = iddValue; }

    uint8_t nbPState() const { return m_nbPState; }
    uint8_t iddDiv() const { return m_iddDiv; }
    uint8_t iddValue() const { return m_iddValue; }
    // Boosted P-states of the node as read when built from a source; 0 in a blank.
    uint8_t boostStateCount() const { return m_boostStateCount; }
    // Amperes: iddValue / 1, / 10 or / 100 for iddDiv 0-2; 0 for iddDiv 3.
    double currentAmps() const;

    // Read-modify-write of MSR msr of the P-state's CPU: enable bit, IddDiv, IddValue,
    // nbPState, VID, DID and FID replace theirs. False, with nothing written, when the read
    // fails.
    bool writeToMsr(const SystemAccessor& accessor, uint32_t msr) const;

    // The register a firmware Control value selects: C001_0064 + boosted + n; false when
    // that lies above C001_006B.
    static bool msrForControl(uint64_t control, int boosted, uint32_t& msr);

protected:
    // The VID of the family: 7 bits with 12.5 mV steps (Cadi), or 8 bits with 6.25 mV steps.
    enum VidWidth { SevenBitVid, EightBitVid };

    CorePStateCadi(VidWidth width, const SystemAccessor& accessor, const CPU* cpu);
    CorePStateCadi(VidWidth width, const SystemAccessor& accessor, const CPU* cpu, const PSSEntry& entry,
                   bool includeDisabled);
    CorePStateCadi(VidWidth width, const SystemAccessor& accessor, const CPU* cpu, const XPSSEntry& entry,
                   bool includeDisabled);
    CorePStateCadi(VidWidth width, const SystemAccessor& accessor, const CPU* cpu, uint32_t msr,
                   bool includeDisabled);

private:
    void initialise(const CPU* cpu);
    uint8_t readBoostStateCount(const SystemAccessor& accessor) const;
    uint64_t vidMask() const;
    void buildFromMsr(const SystemAccessor& accessor, uint32_t msr, bool includeDisabled,
                      const std::string& disabledText);
    void decodeMsr(uint64_t value);
    void decodeFused(uint32_t value);

    VidWidth m_vidWidth = SevenBitVid;
    const CPU* m_cpu = nullptr;
    bool m_enabled = false;
    uint8_t m_fid = 0;
    uint8_t m_vid = 0;
    uint8_t m_did = 0;
    uint8_t m_nbPState = 0;
    uint8_t m_iddDiv = 0;
    uint8_t m_iddValue = 0;
    uint8_t m_boostStateCount = 0;
    int m_hardwareIndex = 255;
    int m_softwareIndex = 255;
    std::vector<const CPU*> m_cpus;
    std::optional<PSSEntry> m_pssEntry;
    std::optional<XPSSEntry> m_xpssEntry;
};

#endif

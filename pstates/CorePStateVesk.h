#ifndef VANTREL_PSTATES_COREPSTATEVESK_H
#define VANTREL_PSTATES_COREPSTATEVESK_H

#include "lowlevel/PSSEntry.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePState.h"

#include <cstdint>
#include <optional>
#include <vector>

class SystemAccessor;

// One Vesk (family 10h) core P-state: a P-state register decoded into its FID, DID and
// VID codes with the northbridge and current fields. Up to one boosted P-state sits below
// P0 in the register numbering, so the software index is the hardware index minus the
// processor's boosted P-state count.
class CorePStateVesk : public CorePState
{
public:
    // P-state MSRs C001_0064 .. C001_0068.
    static constexpr uint32_t MSR_C001_0064 = 0xC0010064u;
    static constexpr int PSTATE_REGISTER_COUNT = 5;

    // P-state MSR fields.
    static constexpr unsigned FID_SHIFT = 0;       // [5:0]
    static constexpr uint64_t FID_MASK = 0x3Fu;
    static constexpr unsigned DID_SHIFT = 6;       // [8:6]
    static constexpr uint64_t DID_MASK = 0x7u;
    static constexpr unsigned VID_SHIFT = 9;       // [15:9]
    static constexpr uint64_t VID_MASK = 0x7Fu;
    static constexpr unsigned NBDID_SHIFT = 22;    // [22]
    static constexpr uint64_t NBDID_MASK = 0x1u;
    static constexpr unsigned NBVID_SHIFT = 25;    // [31:25]
    static constexpr uint64_t NBVID_MASK = 0x7Fu;
    static constexpr unsigned IDDVALUE_SHIFT = 32; // [39:32]
    static constexpr uint64_t IDDVALUE_MASK = 0xFFu;
    static constexpr unsigned IDDDIV_SHIFT = 40;   // [41:40]
    static constexpr uint64_t IDDDIV_MASK = 0x3u;
    static constexpr unsigned ENABLE_SHIFT = 63;   // [63]

    // Fused P-state registers D18F4x1E0 + 4n.
    static constexpr uint16_t D18F4x1E0 = 0x1E0;
    static constexpr unsigned FUSED_NBDID_SHIFT = 16;     // [16]
    static constexpr unsigned FUSED_IDDVALUE_SHIFT = 17;  // [24:17]
    static constexpr unsigned FUSED_IDDDIV_SHIFT = 25;    // [26:25]
    static constexpr unsigned FUSED_ENABLE_SHIFT = 27;    // [27]
    // Fused NB VIDs: [6:0] for NB divisor 0, [13:7] for divisor 1.
    static constexpr uint16_t D18F4x1F4 = 0x1F4;
    static constexpr unsigned FUSED_NBVID1_SHIFT = 7;

    // NB FID: [4:0] NbFid, [5] NbFid enabled.
    static constexpr uint8_t D18F3xD4 = 0xD4;
    static constexpr uint32_t NBFID_MASK = 0x1Fu;
    static constexpr unsigned NBFID_ENABLED_SHIFT = 5;

    // [2]: the processor has one boosted P-state.
    static constexpr uint16_t D18F4x15C = 0x15C;
    static constexpr unsigned NUMBOOSTSTATES_SHIFT = 2;

    // Northbridge functions: bus 0, device 18h plus the node number.
    static constexpr uint8_t NB_DEVICE_BASE = 0x18;
    static constexpr uint8_t NB_FUNCTION3 = 3;
    static constexpr uint8_t NB_FUNCTION4 = 4;

    // Blank: every register field 0, both indexes 255; the NB FID fields are read.
    CorePStateVesk(const SystemAccessor& accessor, const CPU* cpu);
    // From firmware entries; the Control value selects P-state register count + n.
    // Throw CorePStateError for a disabled P-state (unless includeDisabled) and for an
    // entry that selects no P-state register.
    CorePStateVesk(const SystemAccessor& accessor, const CPU* cpu, const PSSEntry& entry,
                   bool includeDisabled);
    CorePStateVesk(const SystemAccessor& accessor, const CPU* cpu, const XPSSEntry& entry,
                   bool includeDisabled);
    // From P-state MSR msr (C001_0064 + n).
    CorePStateVesk(const SystemAccessor& accessor, const CPU* cpu, uint32_t msr, bool includeDisabled);
    // From the fused register at offset D18F4x1E0 + 4n.
    CorePStateVesk(const SystemAccessor& accessor, const CPU* cpu, uint16_t offset,
                   bool includeDisabled);
    CorePStateVesk(const CorePStateVesk& other) = default;
    CorePStateVesk& operator=(const CorePStateVesk& other) = default;
    ~CorePStateVesk() override;

    CorePStateVesk* clone() const override;
    std::string name() const override;
    uint32_t frequency() const override;
    double voltage() const override;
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
    uint32_t nbFrequency() const override;
    double nbVoltage() const override;
    const PSSEntry* pssEntry() const override { return m_pssEntry ? &*m_pssEntry : nullptr; }
    const XPSSEntry* xpssEntry() const override { return m_xpssEntry ? &*m_xpssEntry : nullptr; }

    void setEnabled(bool enabled) override { m_enabled = enabled; }
    void setFid(uint8_t fid) override { m_fid = fid; }
    void setVid(uint8_t vid) override { m_vid = vid; }
    void setDid(uint8_t did) override { m_did = did; }
    void setHardwareIndex(int index) override { m_hardwareIndex = index; }

    uint8_t nbFid() const { return m_nbFid; }
    uint8_t nbFidEnabled() const { return m_nbFidEnabled; }
    uint8_t nbDid() const { return m_nbDid; }
    uint8_t nbVid() const { return m_nbVid; }
    uint8_t iddValue() const { return m_iddValue; }
    uint8_t iddDiv() const { return m_iddDiv; }
    void setNbFid(uint8_t nbFid) { m_nbFid = nbFid; }
    void setNbFidEnabled(uint8_t enabled) { m_nbFidEnabled = enabled; }
    void setNbDid(uint8_t nbDid) { m_nbDid = nbDid; }
    void setNbVid(uint8_t nbVid) { m_nbVid = nbVid; }
    void setIddValue(uint8_t iddValue) { m_iddValue = iddValue; }
    void setIddDiv(uint8_t iddDiv) { m_iddDiv = iddDiv; }
    void setSoftwareIndex(int index) { m_softwareIndex = index; }

    // Read-modify-write of MSR msr of the P-state's CPU: the eight fields replace theirs,
    // every other bit keeps its value. False, with nothing written, when the read fails.
    bool writeToMsr(const SystemAccessor& accessor, uint32_t msr) const;

    // Boosted P-states of the processor (0 or 1): D18F4x15C[2] of node 0 when the
    // topology's first CPU has revision index 4, else 0.
    static uint8_t readBoostStateCount(const SystemAccessor& accessor);
    // The same into count; false, with count 0, when D18F4x15C could not be read.
    static bool readBoostStateCount(const SystemAccessor& accessor, uint8_t& count);

    // The register a firmware Control value selects: C001_0064 + boostStateCount + n;
    // false when that lies outside the P-state registers.
    static bool msrForControl(uint64_t control, uint8_t boostStateCount, uint32_t& msr);

private:
    void initialise(const CPU* cpu);
    void readNbFields(const SystemAccessor& accessor);
    void decodeMsr(uint64_t value);
    void decodeFused(uint32_t value, uint32_t fusedNbVids);
    void buildFromMsr(const SystemAccessor& accessor, uint32_t msr, bool includeDisabled,
                      const std::string& disabledText);

    const CPU* m_cpu = nullptr;
    bool m_enabled = false;
    uint8_t m_fid = 0;
    uint8_t m_vid = 0;
    uint8_t m_did = 0;
    uint8_t m_nbFidEnabled = 0;
    uint8_t m_nbFid = 0;
    uint8_t m_nbDid = 0;
    uint8_t m_nbVid = 0;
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

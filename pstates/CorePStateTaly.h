#ifndef VANTREL_PSTATES_COREPSTATETALY_H
#define VANTREL_PSTATES_COREPSTATETALY_H

#include "lowlevel/PSSEntry.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class SystemAccessor;

// One Taly (family 11h) core P-state: one of the eight P-state registers of a core,
// decoded into its FID, DID and VID codes and current fields, with the node's northbridge
// values attached. The family has no boost, so one index serves as hardware and software
// index. The NB frequency comes from a fixed table over the NB FID and the memory clock.
class CorePStateTaly : public CorePState
{
public:
    // P-state MSRs C001_0064 .. C001_006B.
    static constexpr uint32_t MSR_C001_0064 = 0xC0010064u;
    static constexpr int PSTATE_REGISTER_COUNT = 8;

    // P-state MSR fields.
    static constexpr unsigned FID_SHIFT = 0;       // [5:0]
    static constexpr uint64_t FID_MASK = 0x3Fu;
    static constexpr unsigned DID_SHIFT = 6;       // [8:6]
    static constexpr uint64_t DID_MASK = 0x7u;
    static constexpr unsigned VID_SHIFT = 9;       // [15:9]
    static constexpr uint64_t VID_MASK = 0x7Fu;
    static constexpr unsigned IDDVALUE_SHIFT = 32; // [39:32]
    static constexpr uint64_t IDDVALUE_MASK = 0xFFu;
    static constexpr unsigned IDDDIV_SHIFT = 40;   // [41:40]
    static constexpr uint64_t IDDDIV_MASK = 0x3u;
    static constexpr unsigned ENABLE_SHIFT = 63;   // [63]

    // Fused P-state registers D18F4x1E0 + 4n, readable only while NB_CFG bit 33 is set.
    static constexpr uint16_t D18F4x1E0 = 0x1E0;
    static constexpr unsigned FUSED_IDDVALUE_SHIFT = 17;  // [24:17]
    static constexpr unsigned FUSED_IDDDIV_SHIFT = 25;    // [26:25]
    static constexpr unsigned FUSED_ENABLE_SHIFT = 27;    // [27]

    // Memory clock: [2:0] MemClkFreq, [3] MemClkFreqVal.
    static constexpr uint8_t D18F2x94 = 0x94;
    static constexpr uint32_t MEMCLKFREQ_MASK = 0x7u;
    static constexpr unsigned MEMCLKFREQVALID_SHIFT = 3;
    // NB FID: [5:0] NbFid, [6] NbFid enabled.
    static constexpr uint8_t D18F3xD4 = 0xD4;
    static constexpr uint32_t NBFID_MASK = 0x3Fu;
    static constexpr unsigned NBFID_ENABLED_SHIFT = 6;
    // [18:12] NB VID.
    static constexpr uint8_t D18F3xDC = 0xDC;
    static constexpr unsigned NBVID_SHIFT = 12;
    static constexpr uint32_t NBVID_MASK = 0x7Fu;

    static constexpr uint8_t NB_FUNCTION2 = 2;
    static constexpr uint8_t NB_FUNCTION3 = 3;
    static constexpr uint8_t NB_FUNCTION4 = 4;

    // Blank: every register field 0, index 255; the NB registers are read.
    CorePStateTaly(const SystemAccessor& accessor, const CPU* cpu);
    // From firmware entries; the Control value n selects C001_0064+n. Throw
    // CorePStateError for a disabled P-state (unless includeDisabled), for a Control that
    // selects no P-state register and for an XPSS Control that is not 8 bytes long.
    CorePStateTaly(const SystemAccessor& accessor, const CPU* cpu, const PSSEntry& entry,
                   bool includeDisabled);
    CorePStateTaly(const SystemAccessor& accessor, const CPU* cpu, const XPSSEntry& entry,
                   bool includeDisabled);
    // From P-state MSR msr (C001_0064 + n).
    CorePStateTaly(const SystemAccessor& accessor, const CPU* cpu, uint32_t msr, bool includeDisabled);
    // From the fused register at offset D18F4x1E0 + 4n, read under an NbCfgBitGuard.
    CorePStateTaly(const SystemAccessor& accessor, const CPU* cpu, uint16_t offset,
                   bool includeDisabled);
    CorePStateTaly(const CorePStateTaly& other) = default;
    CorePStateTaly& operator=(const CorePStateTaly& other) = default;
    ~CorePStateTaly() override;

    CorePStateTaly* clone() const override;
    std::string name() const override;
    uint32_t frequency() const override;
    double voltage() const override;
    bool operator==(const PState& other) const override;
    bool operator<(const PState& other) const override;

    bool isEnabled() const override { return m_enabled; }
    int softwareIndex() const override { return m_index; }
    int hardwareIndex() const override { return m_index; }
    bool isBoosted() const override { return false; }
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
    void setHardwareIndex(int index) override { m_index = index; }

    uint8_t nbFid() const { return m_nbFid; }
    uint8_t nbFidEnabled() const { return m_nbFidEnabled; }
    uint8_t memClkFreq() const { return m_memClkFreq; }
    uint8_t memClkFreqValid() const { return m_memClkFreqValid; }
    uint8_t nbVid() const { return m_nbVid; }
    uint8_t iddValue() const { return m_iddValue; }
    uint8_t iddDiv() const { return m_iddDiv; }
    void setNbFid(uint8_t nbFid) { m_nbFid = nbFid; }
    void setNbFidEnabled(uint8_t enabled) { m_nbFidEnabled = enabled; }
    void setMemClkFreq(uint8_t code) { m_memClkFreq = code; }
    void setMemClkFreqValid(uint8_t valid) { m_memClkFreqValid = valid; }
    void setNbVid(uint8_t nbVid) { m_nbVid = nbVid; }
    void setIddValue(uint8_t iddValue) { m_iddValue = iddValue; }
    void setIddDiv(uint8_t iddDiv) { m_iddDiv = iddDiv; }

    // Read-modify-write of MSR msr of the P-state's CPU: the six fields replace theirs,
    // every other bit keeps its value. False, with nothing written, when the read fails.
    bool writeToMsr(const SystemAccessor& accessor, uint32_t msr) const;

    // Reads D18F2x94, D18F3xD4 and D18F3xDC of the CPU's node, in this order; a register
    // that cannot be read gives zero fields.
    void readNbFields(const SystemAccessor& accessor);

    // The NB frequency table's value for the fields (MHz); 0 where the table has none.
    static uint32_t nbFrequencyOf(uint8_t nbFidEnabled, uint8_t nbFid, uint8_t memClkFreq,
                                  uint8_t memClkFreqValid);

private:
    void initialise(const CPU* cpu);
    void buildFromControl(const SystemAccessor& accessor, uint64_t control, bool includeDisabled,
                          const std::string& tableName);
    void buildFromMsr(const SystemAccessor& accessor, uint32_t msr, bool includeDisabled);
    void decodeMsr(uint64_t value);
    void decodeFused(uint32_t value);

    const CPU* m_cpu = nullptr;
    bool m_enabled = false;
    uint8_t m_fid = 0;
    uint8_t m_vid = 0;
    uint8_t m_did = 0;
    uint8_t m_nbFid = 0;
    uint8_t m_nbFidEnabled = 0;
    uint8_t m_memClkFreq = 0;
    uint8_t m_memClkFreqValid = 0;
    uint8_t m_nbVid = 0;
    uint8_t m_iddDiv = 0;
    uint8_t m_iddValue = 0;
    int m_index = 255;
    std::vector<const CPU*> m_cpus;
    std::optional<PSSEntry> m_pssEntry;
    std::optional<XPSSEntry> m_xpssEntry;
};

#endif

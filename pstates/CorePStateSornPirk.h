#ifndef VANTREL_PSTATES_COREPSTATESORNPIRK_H
#define VANTREL_PSTATES_COREPSTATESORNPIRK_H

#include "lowlevel/PSSEntry.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class PCI;
class SystemAccessor;

// What the Sorn and Pirk core P-states share: one P-state register of a core (MSR
// C001_0064+n or the fused copy D18F4x1E0+4n) with two divisor/frequency codes in [3:0] and
// [8:4] (Sorn: DID and FID; Pirk: DIDLSD and DIDMSD), the VID and current fields, and the
// northbridge and main-PLL values of the CPU's node, which the NB frequency and voltage come
// from. The family classes give the codes their meaning.
class CorePStateSornPirk : public CorePState
{
public:
    static constexpr uint32_t MSR_C001_0064 = 0xC0010064u;
    static constexpr int PSTATE_REGISTER_COUNT = 8;

    // P-state register fields (MSR and fused alike in the low sixteen bits).
    static constexpr unsigned LOW_CODE_SHIFT = 0;    // [3:0]
    static constexpr uint64_t LOW_CODE_MASK = 0xFu;
    static constexpr unsigned HIGH_CODE_SHIFT = 4;   // [8:4]
    static constexpr uint64_t HIGH_CODE_MASK = 0x1Fu;
    static constexpr unsigned VID_SHIFT = 9;         // [15:9]
    static constexpr uint64_t VID_MASK = 0x7Fu;
    static constexpr unsigned IDDVALUE_SHIFT = 32;   // [39:32]
    static constexpr uint64_t IDDVALUE_MASK = 0xFFu;
    static constexpr unsigned IDDDIV_SHIFT = 40;     // [41:40]
    static constexpr uint64_t IDDDIV_MASK = 0x3u;
    static constexpr unsigned ENABLE_SHIFT = 63;
    static constexpr uint16_t D18F4x1E0 = 0x1E0;
    static constexpr unsigned FUSED_IDDVALUE_SHIFT = 17;  // [24:17]
    static constexpr unsigned FUSED_IDDDIV_SHIFT = 25;    // [26:25]
    static constexpr unsigned FUSED_ENABLE_SHIFT = 27;    // [27]

    // Node registers.
    static constexpr uint8_t NB_FUNCTION3 = 3;
    static constexpr uint8_t NB_FUNCTION4 = 4;
    static constexpr uint8_t NB_FUNCTION6 = 6;
    static constexpr uint8_t D18F3xD4 = 0xD4;          // [5:0] main-PLL FID, [6] in force
    static constexpr uint32_t MAINPLLFID_MASK = 0x3Fu;
    static constexpr unsigned MAINPLLFID_ENABLED_SHIFT = 6;
    static constexpr uint16_t D18F4x15C = 0x15C;       // [4:2] boosted count, [30] FID offset 32
    static constexpr unsigned NUMBOOSTSTATES_SHIFT = 2;
    static constexpr uint32_t NUMBOOSTSTATES_MASK = 0x7u;
    static constexpr unsigned FIDOFFSET32_SHIFT = 30;
    static constexpr uint8_t D18F6x98 = 0x98;          // [2]: NB values from D18F6x90
    static constexpr unsigned NBVALUES_FROM_F6X90_SHIFT = 2;
    static constexpr uint8_t D18F6x90 = 0x90;          // [6:0] NB divisor code, [14:8] NB VID
    static constexpr unsigned F6X90_NBDIV_SHIFT = 0;
    static constexpr unsigned F6X90_NBVID_SHIFT = 8;
    static constexpr uint8_t D18F3xDC = 0xDC;          // [26:20] NB divisor code, [18:12] NB VID
    static constexpr unsigned F3XDC_NBDIV_SHIFT = 20;
    static constexpr unsigned F3XDC_NBVID_SHIFT = 12;
    static constexpr uint32_t NB_CODE_MASK = 0x7Fu;
    static constexpr uint32_t NBDIV_FIRST_VALID = 8;
    static constexpr uint32_t NBDIV_LAST_VALID = 63;

    ~CorePStateSornPirk() override;

    std::string name() const override;
    double voltage() const override;

    bool isEnabled() const override { return m_enabled; }
    int softwareIndex() const override { return m_softwareIndex; }
    int hardwareIndex() const override { return m_hardwareIndex; }
    bool isBoosted() const override { return m_softwareIndex < 0; }
    uint8_t vid() const override { return m_vid; }
    const std::vector<const CPU*>& cpus() const override { return m_cpus; }
    const CPU* cpu() const override { return m_cpu; }
    uint32_t nbFrequency() const override;
    double nbVoltage() const override;
    const PSSEntry* pssEntry() const override { return m_pssEntry ? &*m_pssEntry : nullptr; }
    const XPSSEntry* xpssEntry() const override { return m_xpssEntry ? &*m_xpssEntry : nullptr; }

    void setEnabled(bool enabled) override { m_enabled = enabled; }
    void setVid(uint8_t vid) override { m_vid = vid; }
    void setHardwareIndex(int index) override { m_hardwareIndex = index; }
    void setSoftwareIndex(int index) { m_softwareIndex = index; }
    void setIddDiv(uint8_t iddDiv) { m_iddDiv = iddDiv; }
    void setIddValue(uint8_t iddValue) { m_iddValue = iddValue; }
    void setNbVid(uint8_t nbVid) { m_nbVid = nbVid; }

    uint8_t iddDiv() const { return m_iddDiv; }
    uint8_t iddValue() const { return m_iddValue; }
    uint8_t nbVid() const { return m_nbVid; }
    // The NB divisor: a code of 8-63 times 0.25, or -1.0 for any other code.
    double nbDivisor() const { return m_nbDivisor; }
    uint8_t mainPllFid() const { return m_mainPllFid; }
    bool mainPllFidEnabled() const { return m_mainPllFidEnabled; }
    void setMainPllFid(uint8_t fid) { m_mainPllFid = fid; }
    void setMainPllFidEnabled(bool enabled) { m_mainPllFidEnabled = enabled; }
    // (main-PLL FID + 16) x 100 MHz while the FID is in force, else 1600 MHz.
    uint32_t mainPllFrequency() const;
    // Amperes: iddValue / 1, / 10 or / 100 for iddDiv 0-2; 0 for iddDiv 3.
    double currentAmps() const;

    // Read-modify-write of MSR msr of the P-state's CPU: the enable bit, both codes, VID,
    // IddDiv and IddValue replace theirs. False, with nothing written, when the read fails.
    bool writeToMsr(const SystemAccessor& accessor, uint32_t msr) const;

    // Reads the node values of the P-state's CPU (main PLL, boosted count, NB divisor and
    // VID); failed reads count as 0.
    void readNbFields(const SystemAccessor& accessor);

    // The register a firmware Control value selects: C001_0064 + boosted + n; false when
    // that lies above C001_006B.
    static bool msrForControl(uint64_t control, int boosted, uint32_t& msr);

protected:
    // Blank: every field 0, both indexes 255; the node values are read. boostSupported
    // false takes the node's boosted count as 0.
    CorePStateSornPirk(const SystemAccessor& accessor, const CPU* cpu, bool boostSupported);
    CorePStateSornPirk(const SystemAccessor& accessor, const CPU* cpu, const PSSEntry& entry,
                       bool includeDisabled, bool boostSupported);
    CorePStateSornPirk(const SystemAccessor& accessor, const CPU* cpu, const XPSSEntry& entry,
                       bool includeDisabled, bool boostSupported);
    CorePStateSornPirk(const SystemAccessor& accessor, const CPU* cpu, uint32_t msr,
                       bool includeDisabled, bool boostSupported);
    CorePStateSornPirk(const SystemAccessor& accessor, const CPU* cpu, uint16_t offset,
                       bool includeDisabled, bool boostSupported);
    CorePStateSornPirk(const CorePStateSornPirk& other) = default;
    CorePStateSornPirk& operator=(const CorePStateSornPirk&) = delete;

    // Equal codes, VID and CPU (by APIC ID); the family classes check their own class first.
    bool sameFields(const CorePStateSornPirk& other) const;

    // The register's two frequency codes, which each family names through its own
    // accessors: [3:0] is Sorn's DID and Pirk's DIDLSD, [8:4] Sorn's FID and Pirk's DIDMSD.
    uint8_t code3to0() const { return m_code3to0; }
    uint8_t code8to4() const { return m_code8to4; }
    void setCode3to0(uint8_t code) { m_code3to0 = code; }
    void setCode8to4(uint8_t code) { m_code8to4 = code; }

    bool m_fidOffset32 = false;
    bool m_boostSupported = true;

private:
    void initialise(const CPU* cpu);
    uint8_t readBoostedCount(const SystemAccessor& accessor) const;
    void buildFromMsr(const SystemAccessor& accessor, uint32_t msr, bool includeDisabled,
                      const std::string& disabledText);
    void decodeMsr(uint64_t value);
    void decodeFused(uint32_t value);

    uint8_t m_code3to0 = 0;
    uint8_t m_code8to4 = 0;
    const CPU* m_cpu = nullptr;
    bool m_enabled = false;
    uint8_t m_vid = 0;
    double m_nbDivisor = -1.0;
    uint8_t m_nbVid = 0;
    uint8_t m_iddDiv = 0;
    uint8_t m_iddValue = 0;
    uint8_t m_mainPllFid = 0;
    bool m_mainPllFidEnabled = false;
    uint8_t m_boostedCount = 0;
    int m_hardwareIndex = 255;
    int m_softwareIndex = 255;
    std::vector<const CPU*> m_cpus;
    std::optional<PSSEntry> m_pssEntry;
    std::optional<XPSSEntry> m_xpssEntry;
};

#endif

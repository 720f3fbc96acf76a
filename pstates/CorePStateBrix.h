#ifndef VANTREL_PSTATES_COREPSTATEBRIX_H
#define VANTREL_PSTATES_COREPSTATEBRIX_H

#include "lowlevel/TransitionTimingsBrix.h"
#include "pstates/CorePState.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SystemAccessor;

// One Brix (family 0Fh) core P-state. A Brix processor has no P-state registers: an
// operating point is a FID/VID pair that software requests per node, with the transition
// timings of the request. It applies to every CPU of its node, has no index (both are -1),
// no enable bit and no boost, and its name is empty.
class CorePStateBrix : public CorePState
{
public:
    // Firmware Control word.
    static constexpr uint32_t FID_MASK = 0x3Fu;                  // [5:0]
    static constexpr unsigned CONTROL_VID_SHIFT = 6;            // [10:6], 5-bit form
    static constexpr uint32_t CONTROL_VID_MASK = 0x1Fu;
    static constexpr unsigned VOLT_STABILIZATION_SHIFT = 11;    // [17:11]
    static constexpr uint32_t VOLT_STABILIZATION_MASK = 0x7Fu;
    static constexpr unsigned MAX_VOLTAGE_STEP_SHIFT = 18;      // [19:18]
    static constexpr uint32_t MAX_VOLTAGE_STEP_MASK = 0x3u;
    static constexpr unsigned STOP_GRANT_SHIFT = 20;            // [26:20], count / 200
    static constexpr uint32_t STOP_GRANT_MASK = 0x7Fu;
    static constexpr int STOP_GRANT_UNIT = 200;
    static constexpr unsigned VID_IN_STATUS_SHIFT = 27;         // [27]
    static constexpr unsigned RAMP_VOLT_OFFSET_SHIFT = 28;      // [29:28]
    static constexpr uint32_t RAMP_VOLT_OFFSET_MASK = 0x3u;
    static constexpr unsigned ISOCHRONOUS_RELIEF_SHIFT = 30;    // [31:30]
    static constexpr uint32_t ISOCHRONOUS_RELIEF_MASK = 0x3u;
    // Status word: [11:6] the 6-bit VID, valid only while [31:29] is 0.
    static constexpr unsigned STATUS_VID_SHIFT = 6;
    static constexpr uint32_t STATUS_VID_MASK = 0x3Fu;
    static constexpr uint32_t STATUS_VID_LIMIT = 0x20000000u;

    // From this revision index on, VIDs have 6 bits and codes from 32 step by 12.5 mV.
    static constexpr int SIX_BIT_VID_REVISION = 5;
    static constexpr uint8_t MAX_FID = 63;
    static constexpr uint8_t MAX_VID_5BIT = 31;
    static constexpr uint8_t MAX_VID_6BIT = 63;

    // Blank: FID and VID 0, default timings.
    CorePStateBrix(const SystemAccessor& accessor, const CPU* cpu);
    // From firmware entries. The XPSS form throws CorePStateError when its Control or
    // Status buffer is not 4 bytes long.
    CorePStateBrix(const SystemAccessor& accessor, const CPU* cpu, const PSSEntry& entry);
    CorePStateBrix(const SystemAccessor& accessor, const CPU* cpu, const XPSSEntry& entry);
    // From a frequency (MHz) and the voltage the P-state should report (volts), default
    // timings. FID and VID are kept within their codes instead of wrapping.
    CorePStateBrix(const SystemAccessor& accessor, const CPU* cpu, uint32_t frequency, double voltage);
    CorePStateBrix(const CorePStateBrix& other);
    CorePStateBrix& operator=(const CorePStateBrix& other);
    ~CorePStateBrix() override;

    CorePStateBrix* clone() const override;
    std::string name() const override { return std::string(); }
    uint32_t frequency() const override;
    double voltage() const override;
    bool operator==(const PState& other) const override;
    bool operator<(const PState& other) const override;

    bool isEnabled() const override { return true; }
    int softwareIndex() const override { return -1; }
    int hardwareIndex() const override { return -1; }
    bool isBoosted() const override { return false; }
    uint8_t fid() const override { return m_fid; }
    uint8_t vid() const override { return m_vid; }
    // No divisor.
    uint8_t did() const override { return 0; }
    const std::vector<const CPU*>& cpus() const override { return m_cpus; }
    const CPU* cpu() const override { return m_cpu; }
    uint32_t nbFrequency() const override { return 0; }
    double nbVoltage() const override { return 0.0; }
    const PSSEntry* pssEntry() const override { return m_pssEntry.get(); }
    const XPSSEntry* xpssEntry() const override { return m_xpssEntry.get(); }

    void setFid(uint8_t fid) override { m_fid = fid; }
    void setVid(uint8_t vid) override { m_vid = vid; }
    // Always enabled, no divisor, no index: these store nothing.
    void setEnabled(bool) override {}
    void setDid(uint8_t) override {}
    void setHardwareIndex(int) override {}

    int revision() const { return m_revision; }
    bool brandVoltageOffset() const { return m_brandVoltageOffset; }
    const TransitionTimingsBrix& transitionTimings() const { return m_timings; }
    void setTransitionTimings(const TransitionTimingsBrix& timings) { m_timings = timings; }

    // The voltage of a VID code by the P-state rule: 1.55 V in 25 mV steps below code 32
    // or below revision 5, else 0.7625 V in 12.5 mV steps from code 32; 0.1 V lower with
    // the brand offset.
    static double vidVoltage(uint8_t vid, int revision, bool brandVoltageOffset);
    // Whether the brand identifier is one of those with 0.1 V lower voltages.
    static bool hasBrandVoltageOffset(int brandId);

private:
    void initialise(const SystemAccessor& accessor, const CPU* cpu);
    void decode(uint32_t control, uint32_t status);

    const CPU* m_cpu = nullptr;
    int m_revision = -1;
    uint8_t m_fid = 0;
    uint8_t m_vid = 0;
    TransitionTimingsBrix m_timings;
    std::vector<const CPU*> m_cpus;
    std::unique_ptr<PSSEntry> m_pssEntry;
    std::unique_ptr<XPSSEntry> m_xpssEntry;
    bool m_brandVoltageOffset = false;
};

#endif

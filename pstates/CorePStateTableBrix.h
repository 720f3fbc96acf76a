#ifndef VANTREL_PSTATES_COREPSTATETABLEBRIX_H
#define VANTREL_PSTATES_COREPSTATETABLEBRIX_H

#include "pstates/CorePStateTable.h"

#include <cstdint>
#include <vector>

class CorePStateBrix;
class SystemAccessor;
struct PSSEntry;
struct XPSSEntry;

// The core P-state table of one Brix CPU: its P-states in table order and the FID/VID
// limits of the FIDVID status MSR; without firmware P-state objects, a table generated
// from those limits and the node's HyperTransport link frequency. Brix tables are never
// written to hardware: the transition engine applies a P-state through the FID/VID writer.
class CorePStateTableBrix : public CorePStateTable
{
public:
    // FIDVID status.
    static constexpr uint32_t MSR_C001_0042 = 0xC0010042u;
    static constexpr unsigned START_FID_SHIFT = 8;    // [13:8]
    static constexpr unsigned MAX_FID_SHIFT = 16;     // [21:16]
    static constexpr uint64_t FID_MASK = 0x3Fu;
    static constexpr unsigned START_VID_SHIFT = 40;   // [44:40], [45:40] from revision 5
    static constexpr unsigned MAX_VID_SHIFT = 48;     // [52:48], [53:48] from revision 5
    static constexpr unsigned MIN_VID_SHIFT = 56;     // [60:56], below revision 5 only
    static constexpr uint64_t VID5_MASK = 0x1Fu;
    static constexpr uint64_t VID6_MASK = 0x3Fu;
    // minVid from revision 5 on, whatever the register holds.
    static constexpr uint8_t SIX_BIT_MIN_VID = 63;
    // maxFid codes from this one on name no maximum frequency.
    static constexpr uint8_t FID_LIMIT = 42;
    // Generated tables: at most this many stepped P-states, 200 MHz apart.
    static constexpr int GENERATED_STEPS = 6;
    static constexpr int GENERATED_STEP_MHZ = 200;
    // The lowest frequency a Brix P-state can have (FID 0).
    static constexpr uint32_t MIN_FREQUENCY = 800;
    // The generated P-states run at VID maxVid + this.
    static constexpr uint8_t GENERATED_VID_OFFSET = 2;

    // From firmware entries; an entry that cannot be built is left out.
    CorePStateTableBrix(const SystemAccessor& accessor, const CPU* cpu,
                        const std::vector<PSSEntry>& entries);
    CorePStateTableBrix(const SystemAccessor& accessor, const CPU* cpu,
                        const std::vector<XPSSEntry>& entries);
    // Generated from the limits and the node's link frequency; may hold no P-state.
    CorePStateTableBrix(const SystemAccessor& accessor, const CPU* cpu);
    ~CorePStateTableBrix() override;

    uint32_t maxFrequency() const override;
    double maxVoltage() const override;
    double minVoltage() const override;
    uint8_t boostStateCount() const override { return 0; }
    // Always false; nothing is written.
    bool writeToHardware(Source source) override;
    uint8_t maxVid() const override { return m_maxVid; }
    uint8_t minVid() const override { return m_minVid; }
    const CPU* cpu() const override { return m_cpu; }
    // Whether the limits and the start values were read; false when the read of C001_0042
    // failed, and they then hold no value.
    bool limitsRead() const { return m_limitsRead; }
    // Whether CPUID gave the revision and brand id that decide the VID width and the brand
    // offset; false when the processor refused them, and the voltages then hold no value.
    bool identificationRead() const { return m_identificationRead; }
    uint8_t maxFid() const { return m_maxFid; }
    uint8_t startFid() const { return m_startFid; }
    uint8_t startVid() const { return m_startVid; }
    bool brandVoltageOffset() const { return m_brandVoltageOffset; }

    // 800 + 100 * startFid MHz, without the limit of maxFrequency.
    uint32_t startFrequency() const;
    double startVoltage() const;

    // The voltage of a VID code by the table rule: codes from 32 step by 12.5 mV from
    // 0.7625 V; codes below step by 25 mV from 1.55 V, 0.1 V lower with the brand offset.
    double tableVoltage(uint8_t vid) const;

private:
    void readLimits(const SystemAccessor& accessor, const CPU* cpu);
    void generate(const SystemAccessor& accessor, const CPU* cpu);
    void add(CorePStateBrix* pstate);

    const CPU* m_cpu;
    uint8_t m_maxFid = 0;
    uint8_t m_startFid = 0;
    uint8_t m_startVid = 0;
    uint8_t m_maxVid = 0;
    uint8_t m_minVid = 0;
    bool m_brandVoltageOffset = false;
    bool m_limitsRead = false;
    bool m_identificationRead = false;
};

#endif

#ifndef VANTREL_PSTATES_COREPSTATETABLETALY_H
#define VANTREL_PSTATES_COREPSTATETABLETALY_H

#include "pstates/CorePStateTable.h"

#include <cstdint>
#include <vector>

class CorePStateTaly;
class SystemAccessor;
struct PSSEntry;
struct XPSSEntry;

// The core P-state table of one Taly CPU: its P-states in table order, the processor's
// limits from the COFVID status register, the two FMax-workaround flags, and the
// write-back into the P-state MSRs followed by the node's "PState Max Value". Where the
// workaround is present and P1 disagrees with its fused value, P1 is written inside a
// fixed sequence on D18F3x64 (HTC off) and D18F4x1E4.
class CorePStateTableTaly : public CorePStateTable
{
public:
    // COFVID status: [41:35] MaxVid, [48:42] MinVid, [54:49] MaxCpuCof.
    static constexpr uint32_t MSR_C001_0071 = 0xC0010071u;
    static constexpr unsigned MAXVID_SHIFT = 35;
    static constexpr unsigned MINVID_SHIFT = 42;
    static constexpr uint64_t VID_MASK = 0x7Fu;
    static constexpr unsigned MAXCPUCOF_SHIFT = 49;
    static constexpr uint64_t MAXCPUCOF_MASK = 0x3Fu;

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
    ~CorePStateTableTaly() override;

    uint32_t maxFrequency() const override;
    double maxVoltage() const override;
    double minVoltage() const override;
    uint8_t boostStateCount() const override { return 0; }
    // Msr runs writeToMsrs; any other source writes nothing and returns false.
    bool writeToHardware(Source source) override;
    uint8_t maxVid() const override { return m_maxVid; }
    uint8_t minVid() const override { return m_minVid; }
    uint8_t maxCpuCof() const { return m_maxCpuCof; }
    bool hasFMaxWorkaround() const { return m_hasFMaxWorkaround; }
    bool p1DiffersFromFused() const { return m_p1DiffersFromFused; }

    // Writes every P-state into MSR C001_0064 + its index, in table order, then sets
    // "PState Max Value" (D18F3xDC[10:8]) to the highest index of an enabled P-state. False,
    // with nothing written, for a table without P-states or with an index outside 0-7;
    // false at the first register write that fails; HTC is never left off.
    bool writeToMsrs();
    // Read-modify-write of D18F3xDC[10:8] of the table's node, written only when it differs;
    // false, with nothing written, when the read fails or the table has no P-state to name
    // the node.
    bool setPStateMaxVal(uint8_t value);
    // D18F3xDC[10:8] of the table's node (0-7); 0 when the read fails or the table is empty.
    uint8_t pstateMaxVal() const;

    // Whether the processor model can have the FMax workaround: model 3 or 4 from stepping
    // 1, or any model above 4.
    static bool modelQualifies(int model, int stepping);

private:
    // What the P1 sequence saved before C001_0065 is written.
    struct P1Sequence
    {
        bool htcRead = false;
        uint32_t htc = 0;
        bool fusedRead = false;
        uint32_t fused = 0;
    };

    void readLimits(const CPU* cpu);
    void add(CorePStateTaly* pstate);
    // The first CPU of the first P-state; null for a table without P-states.
    const CPU* nodeCPU() const;
    bool writePStates();
    P1Sequence prepareP1(const CPU* cpu) const;
    void finishP1(const CPU* cpu, const P1Sequence& saved) const;

    uint8_t m_maxCpuCof = 0;
    uint8_t m_maxVid = 0;
    uint8_t m_minVid = 0;
    bool m_hasFMaxWorkaround = false;
    bool m_p1DiffersFromFused = false;
    const SystemAccessor* m_accessor;
};

#endif

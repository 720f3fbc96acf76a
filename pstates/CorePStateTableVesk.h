#ifndef VANTREL_PSTATES_COREPSTATETABLEVESK_H
#define VANTREL_PSTATES_COREPSTATETABLEVESK_H

#include "pstates/CorePStateTable.h"

#include <cstdint>
#include <vector>

class CorePStateVesk;
class SystemAccessor;
struct PSSEntry;
struct XPSSEntry;

// The core P-state table of one Vesk CPU, with the processor's limits from the COFVID
// status register and the write-back of the table into the P-state MSRs followed by the
// node's "PState Max Value".
class CorePStateTableVesk : public CorePStateTable
{
public:
    // COFVID status: [41:35] MaxVid, [48:42] MinVid, [54:49] MaxCpuCof.
    static constexpr uint32_t MSR_C001_0071 = 0xC0010071u;
    static constexpr unsigned MAXVID_SHIFT = 35;
    static constexpr unsigned MINVID_SHIFT = 42;
    static constexpr uint64_t VID_MASK = 0x7Fu;
    static constexpr unsigned MAXCPUCOF_SHIFT = 49;
    static constexpr uint64_t MAXCPUCOF_MASK = 0x3Fu;

    // From firmware entries: the boosted P-states (read from the MSRs) first, then one
    // P-state per entry; source ends as Pss or Xpss.
    CorePStateTableVesk(const SystemAccessor& accessor, const CPU* cpu,
                        const std::vector<PSSEntry>& entries, bool includeDisabled);
    CorePStateTableVesk(const SystemAccessor& accessor, const CPU* cpu,
                        const std::vector<XPSSEntry>& entries, bool includeDisabled);
    // From the five P-state registers of source Msr or Fused; throws CorePStateError
    // "PStateTableVesk: Unknown Source" for any other source.
    CorePStateTableVesk(const SystemAccessor& accessor, const CPU* cpu, Source source,
                        bool includeDisabled);
    ~CorePStateTableVesk() override;

    uint32_t maxFrequency() const override;
    double maxVoltage() const override;
    double minVoltage() const override;
    uint8_t boostStateCount() const override { return m_boostStateCount; }
    // Msr runs writeToMsrs; any other source writes nothing and returns false.
    bool writeToHardware(Source source) override;
    uint8_t maxVid() const override { return m_maxVid; }
    uint8_t minVid() const override { return m_minVid; }
    uint8_t maxCpuCof() const { return m_maxCpuCof; }

    // Writes every P-state into MSR C001_0064 + its hardware index, in table order, then
    // sets "PState Max Value" (D18F3xDC[10:8]) to the highest index of an enabled P-state.
    // False, with nothing written, for an empty table or one with an index outside 0-4;
    // false at the first register write that fails.
    bool writeToMsrs();
    // Read-modify-write of D18F3xDC[10:8] of the table's node; written only when it
    // differs; false, with nothing written, when the read fails.
    bool setPStateMaxVal(uint8_t value);
    // D18F3xDC[10:8] of the table's node (0-7); 0 when the read fails.
    uint8_t pstateMaxVal() const;

private:
    void readLimits();
    void addBoostedPStates(bool includeDisabled);
    void add(CorePStateVesk* pstate);
    // The table's node: that of its first P-state's CPU, or of the table's own CPU while
    // the table is empty.
    const CPU* nodeCPU() const;

    uint8_t m_maxCpuCof = 0;
    uint8_t m_maxVid = 0;
    uint8_t m_minVid = 0;
    uint8_t m_boostStateCount = 0;
    const SystemAccessor* m_accessor;
    const CPU* m_cpu;
};

#endif

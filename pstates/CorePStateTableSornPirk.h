#ifndef VANTREL_PSTATES_COREPSTATETABLESORNPIRK_H
#define VANTREL_PSTATES_COREPSTATETABLESORNPIRK_H

#include "pstates/CorePStateTable.h"

#include <cstdint>
#include <string>
#include <vector>

class CorePStateSornPirk;
class SystemAccessor;
struct PSSEntry;
struct XPSSEntry;

// What the Sorn and Pirk core P-state tables share: the P-states of one CPU in table order,
// the limits of the COFVID status register (with the main PLL of node 0 when it gives no
// maximum), the boosted count, and the write-back of the table followed by the node's
// "PState Max Value", which counts disabled P-states too and is written even when unchanged.
class CorePStateTableSornPirk : public CorePStateTable
{
public:
    // COFVID status: [41:35] MaxVid, [48:42] MinVid, [54:49] MaxCpuCof.
    static constexpr uint32_t MSR_C001_0071 = 0xC0010071u;
    static constexpr unsigned MAXVID_SHIFT = 35;
    static constexpr unsigned MINVID_SHIFT = 42;
    static constexpr uint64_t VID_MASK = 0x7Fu;
    static constexpr unsigned MAXCPUCOF_SHIFT = 49;
    static constexpr uint64_t MAXCPUCOF_MASK = 0x3Fu;

    ~CorePStateTableSornPirk() override;

    uint32_t maxFrequency() const override;
    double maxVoltage() const override;
    double minVoltage() const override;
    uint8_t boostStateCount() const override { return m_boostStateCount; }
    // Msr runs writeToMsrs; any other source writes nothing and returns false.
    bool writeToHardware(Source source) override;
    uint8_t maxVid() const override { return m_maxVid; }
    uint8_t minVid() const override { return m_minVid; }
    uint8_t maxCpuCof() const { return m_maxCpuCof; }
    uint8_t mainPllFid() const { return m_mainPllFid; }
    bool mainPllFidEnabled() const { return m_mainPllFidEnabled; }

    // Writes every P-state into MSR C001_0064 + its hardware index, in table order, then sets
    // "PState Max Value" (D18F3xDC[10:8]) to the highest index of an enabled P-state. False,
    // with nothing written, for an empty table or one with an index outside 0-7; false at the
    // first register write that fails.
    bool writeToMsrs();
    // Read-modify-write of D18F3xDC[10:8] of the table CPU's node, written only when it
    // differs; false, with nothing written, when the read fails.
    bool setPStateMaxVal(uint8_t value);
    // D18F3xDC[10:8] of the table CPU's node; 0 when the read fails.
    uint8_t pstateMaxVal() const;

protected:
    enum Family { SornTable, PirkTable };

    CorePStateTableSornPirk(Family family, const SystemAccessor& accessor, const CPU* cpu,
                            const std::vector<PSSEntry>& entries, bool includeDisabled);
    CorePStateTableSornPirk(Family family, const SystemAccessor& accessor, const CPU* cpu,
                            const std::vector<XPSSEntry>& entries, bool includeDisabled);
    CorePStateTableSornPirk(Family family, const SystemAccessor& accessor, const CPU* cpu, Source source,
                            bool includeDisabled);

    bool m_boostSupported = true;

private:
    void readLimits();
    void addBoostedPStates(bool includeDisabled);
    // Builds one P-state of the table's family; a CorePStateError leaves it out.
    template <class... Args>
    void add(Args&&... args);

    Family m_family;
    uint8_t m_maxCpuCof = 0;
    uint8_t m_maxVid = 0;
    uint8_t m_minVid = 0;
    bool m_mainPllFidEnabled = false;
    uint8_t m_mainPllFid = 0;
    uint8_t m_boostStateCount = 0;
    const SystemAccessor* m_accessor;
    const CPU* m_cpu;
};

#endif

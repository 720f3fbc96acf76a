#ifndef VANTREL_PSTATES_COREPSTATETABLECADI_H
#define VANTREL_PSTATES_COREPSTATETABLECADI_H

#include "pstates/CorePStateTable.h"

#include <cstdint>
#include <vector>

class SystemAccessor;
struct PSSEntry;
struct XPSSEntry;

// The core P-state table of one Cadi CPU: its CorePStateCadi objects in table order, the
// limits of the COFVID status register, the boosted count, and the write-back of the table
// followed by PstateMaxVal (the highest enabled hardware index, written only when it
// changes). The Mure table is the same with 8-bit VID limits from D18F5x17C and no fused
// source.
class CorePStateTableCadi : public CorePStateTable
{
public:
    // COFVID status: [41:35] MaxVid, [48:42] MinVid, [54:49] MaxCpuCof.
    static constexpr uint32_t MSR_C001_0071 = 0xC0010071u;
    static constexpr unsigned MAXVID_SHIFT = 35;
    static constexpr unsigned MINVID_SHIFT = 42;
    static constexpr uint64_t VID_MASK = 0x7Fu;
    static constexpr unsigned MAXCPUCOF_SHIFT = 49;
    static constexpr uint64_t MAXCPUCOF_MASK = 0x3Fu;
    // Mure VID limits: [7:0] MaxVid, [17:10] MinVid.
    static constexpr uint8_t NB_FUNCTION5 = 5;
    static constexpr uint16_t D18F5x17C = 0x17C;
    static constexpr unsigned F5X17C_MAXVID_SHIFT = 0;
    static constexpr unsigned F5X17C_MINVID_SHIFT = 10;
    static constexpr uint32_t F5X17C_VID_MASK = 0xFFu;

    // From firmware entries: the boosted P-states (read from the MSRs) first, then one
    // P-state per entry; source ends as Pss or Xpss.
    CorePStateTableCadi(const SystemAccessor& accessor, const CPU* cpu, const std::vector<PSSEntry>& entries,
                        bool includeDisabled);
    CorePStateTableCadi(const SystemAccessor& accessor, const CPU* cpu, const std::vector<XPSSEntry>& entries,
                        bool includeDisabled);
    // From the eight P-state registers of source Msr or Fused; throws CorePStateError
    // "PStateTableCadi: Unknown Source" for any other source, before reading anything.
    CorePStateTableCadi(const SystemAccessor& accessor, const CPU* cpu, Source source, bool includeDisabled);
    ~CorePStateTableCadi() override;

    uint32_t maxFrequency() const override;
    double maxVoltage() const override;
    double minVoltage() const override;
    uint8_t boostStateCount() const override { return m_boostStateCount; }
    // Msr runs writeToMsrs; any other source writes nothing and returns false.
    bool writeToHardware(Source source) override;
    uint8_t maxVid() const override { return m_maxVid; }
    uint8_t minVid() const override { return m_minVid; }
    uint8_t maxCpuCof() const { return m_maxCpuCof; }

    // Writes every P-state into MSR C001_0064 + its hardware index, in table order, then sets
    // PstateMaxVal to the highest index among the enabled P-states. False, with nothing
    // written, for an empty table or one with an index outside 0-7; false at the first
    // register write that fails (PstateMaxVal then unchanged).
    bool writeToMsrs();
    // D18F3xDC[10:8] of the table CPU's node becomes value; written only when it differs.
    // False, with nothing written, when the read fails; true when nothing needed writing.
    bool setPStateMaxVal(uint8_t value);
    // D18F3xDC[10:8] of the table CPU's node; 0 when the read fails.
    uint8_t pstateMaxVal() const;

protected:
    enum Family { CadiTable, MureTable };

    CorePStateTableCadi(Family family, const SystemAccessor& accessor, const CPU* cpu,
                        const std::vector<PSSEntry>& entries, bool includeDisabled);
    CorePStateTableCadi(Family family, const SystemAccessor& accessor, const CPU* cpu,
                        const std::vector<XPSSEntry>& entries, bool includeDisabled);
    CorePStateTableCadi(Family family, const SystemAccessor& accessor, const CPU* cpu, Source source,
                        bool includeDisabled);

private:
    void readLimits();
    void addBoostedPStates(bool includeDisabled);
    template <class... Args>
    void add(Args&&... args);
    double vidVoltage(uint8_t vid) const;

    Family m_family;
    uint8_t m_maxCpuCof = 0;
    uint8_t m_maxVid = 0;
    uint8_t m_minVid = 0;
    uint8_t m_boostStateCount = 0;
    const SystemAccessor* m_accessor;
    const CPU* m_cpu;
};

#endif

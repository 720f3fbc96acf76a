#ifndef VANTREL_PSTATES_COREPSTATETABLEBASE_H
#define VANTREL_PSTATES_COREPSTATETABLEBASE_H

#include "pstates/CorePStateTable.h"

#include <cstdint>
#include <set>
#include <vector>

class SystemAccessor;
struct PSSEntry;
struct XPSSEntry;

// What the core P-state tables of the families with P-state registers share (Vesk, Taly,
// Sorn, Pirk, Cadi, Mure): the P-states of one CPU, each made by the family's hook and left
// out when it cannot be built (a register that could not be read is remembered); the limits
// of the COFVID status register; the write-back of the table into the P-state MSRs; and the
// node's "PState Max Value" (D18F3xDC[10:8]), which CorePStateTableWriter sets once for all
// the tables of the node. A table's node is that of its first P-state's CPU; a table without
// P-states names the node of the table's CPU (Taly: none). The family constructors load the
// table once the object is whole, so that the hooks answer for the family.
class CorePStateTableBase : public CorePStateTable
{
public:
    static constexpr uint32_t MSR_C001_0064 = 0xC0010064u;  // first P-state register
    static constexpr uint16_t D18F4x1E0 = 0x1E0;            // first fused P-state register
    // COFVID status: [41:35] MaxVid, [48:42] MinVid, [54:49] MaxCpuCof.
    static constexpr uint32_t MSR_C001_0071 = 0xC0010071u;
    static constexpr unsigned MAXVID_SHIFT = 35;
    static constexpr unsigned MINVID_SHIFT = 42;
    static constexpr uint64_t VID_MASK = 0x7Fu;
    static constexpr unsigned MAXCPUCOF_SHIFT = 49;
    static constexpr uint64_t MAXCPUCOF_MASK = 0x3Fu;

    ~CorePStateTableBase() override;

    double maxVoltage() const override;
    double minVoltage() const override;
    uint8_t boostStateCount() const override { return m_boostStateCount; }
    bool boostStateCountRead() const override { return m_boostStateCountRead; }
    // Msr runs writeToMsrs; any other source writes nothing and returns false.
    bool writeToHardware(Source source) override;
    uint8_t maxVid() const override { return m_maxVid; }
    uint8_t minVid() const override { return m_minVid; }
    bool missesUnreadRegister() const override { return m_missesUnreadRegister; }
    uint8_t maxCpuCof() const { return m_maxCpuCof; }
    // Whether the limits (maxFrequency, maxVoltage, minVoltage and their codes) were read; false
    // when the read of C001_0071 failed, and the limits then hold no value.
    bool limitsRead() const { return m_limitsRead; }

    // Writes every P-state into MSR C001_0064 + its hardware index, in table order; "PState
    // Max Value" is left to CorePStateTableWriter, which knows the node's other tables. False,
    // with nothing written, for an empty table or one holding another family's P-state or an
    // index outside the family's registers; false at the first register write that fails.
    bool writeToMsrs();
    // Whether the last writeToMsrs enabled or disabled a register (PstateEn, bit 63 on every
    // family): only such a write, or a removed P-state's register disabled after it, may change
    // the node's PstateMaxVal.
    bool changedEnabling() const { return m_changedEnabling; }
    // Whether the last writeToMsrs stopped at a register whose write failed (not at a refusal
    // before the first write).
    bool registerWriteFailed() const { return m_registerWriteFailed; }
    // Read-modify-write of D18F3xDC[10:8] of the table's node, written only when it differs;
    // false, with nothing written, when the read fails or the table names no node.
    bool setPStateMaxVal(uint8_t value);
    // D18F3xDC[10:8] of the table's node (0-7); 0 when the read fails or the table names no
    // node.
    uint8_t pstateMaxVal() const;
    // The same into value; false, with value 0, when the read fails or the table names no node.
    bool pstateMaxVal(uint8_t& value) const;
    // The first CPU of the first P-state; for a table without P-states the table's CPU, or
    // null where the family names no node then.
    const CPU* nodeCPU() const;
    const CPU* cpu() const override { return m_cpu; }
    // The machine the table was read from.
    const SystemAccessor& accessor() const { return *m_accessor; }
    // How many P-state registers the family has, from C001_0064 on.
    virtual int registerCount() const;
    // The hardware indexes of the P-state registers that could not be read as the table was
    // built, less those the table holds a P-state of or has written since.
    std::set<int> unreadRegisters() const;

protected:
    // Where a P-state is read from: a firmware entry, a P-state MSR or a fused register.
    struct Origin
    {
        enum Kind { Pss, Xpss, Register, Fused };
        explicit Origin(const PSSEntry& entry) : kind(Pss), pss(&entry) {}
        explicit Origin(const XPSSEntry& entry) : kind(Xpss), xpss(&entry) {}
        explicit Origin(uint32_t msrNumber) : kind(Register), msr(msrNumber) {}
        explicit Origin(uint16_t fusedOffset) : kind(Fused), offset(fusedOffset) {}

        Kind kind;
        const PSSEntry* pss = nullptr;
        const XPSSEntry* xpss = nullptr;
        uint32_t msr = 0;
        uint16_t offset = 0;
    };

    CorePStateTableBase(const SystemAccessor& accessor, const CPU* cpu);

    // The boosted P-states (read from the MSRs) first, then one P-state per entry; source
    // ends as from.
    void loadEntries(const std::vector<PSSEntry>& entries, bool includeDisabled);
    void loadEntries(const std::vector<XPSSEntry>& entries, bool includeDisabled);
    // Every P-state register of source Msr or Fused; throws CorePStateError "<table name>:
    // Unknown Source" for a source the family does not read, before reading anything.
    void loadRegisters(Source from, bool includeDisabled);

    // The family's P-state; throws CorePStateError for one that cannot be built.
    virtual CorePState* makePState(const Origin& origin, bool includeDisabled) const = 0;
    // makePState through the family class P's constructors.
    template <class P>
    CorePState* make(const Origin& origin, bool includeDisabled) const;
    // "PStateTable" and the family name, for the error of an unknown source.
    virtual const char* tableName() const = 0;
    virtual bool readsSource(Source from) const;
    // Reads the processor's limits (and what the family keeps beside them).
    virtual void readLimits() = 0;
    // How many boosted P-states an entry table starts with.
    virtual uint8_t boostedToLoad() const;
    // The voltage of a limit's VID code; 0 V for VID 0.
    virtual double vidVoltage(uint8_t vid) const;
    // The P-state may be written by this table (it is the family's own class).
    virtual bool ownsPState(const CorePState* pstate) const = 0;
    // Writes one P-state into MSR C001_0064 + its hardware index (Taly wraps P1 in a
    // sequence); false when the write failed.
    virtual bool writePState(const CorePState& pstate);
    // Whether a table without P-states still names its CPU's node.
    virtual bool emptyTableNamesNode() const;

    // C001_0071 of the table's CPU, 0 when the read fails (limitsRead() tells), and the limits
    // it holds.
    uint64_t readCofVidStatus();
    void storeLimits(uint64_t status);

    const SystemAccessor* m_accessor;
    const CPU* m_cpu;
    uint8_t m_maxCpuCof = 0;
    uint8_t m_maxVid = 0;
    uint8_t m_minVid = 0;
    uint8_t m_boostStateCount = 0;
    bool m_boostStateCountRead = true;

private:
    // Adds the P-state; one that is disabled or malformed is left out, and so is one whose
    // register could not be read, which the table notes.
    void add(const Origin& origin, bool includeDisabled);
    bool enablingDiffers(const CorePState& pstate) const;
    // Marks a P-state the firmware capped as PStateStartupRecord tells it.
    void markCapped(CorePState& pstate, const Origin& origin) const;
    template <class Entry>
    void loadEntryList(const std::vector<Entry>& entries, Source from, bool includeDisabled);

    bool m_missesUnreadRegister = false;
    bool m_changedEnabling = false;
    bool m_registerWriteFailed = false;
    bool m_limitsRead = false;
    std::set<int> m_unread;
};

template <class P>
CorePState* CorePStateTableBase::make(const Origin& origin, bool includeDisabled) const
{
    switch (origin.kind) {
    case Origin::Pss:
        return new P(*m_accessor, m_cpu, *origin.pss, includeDisabled);
    case Origin::Xpss:
        return new P(*m_accessor, m_cpu, *origin.xpss, includeDisabled);
    case Origin::Register:
        return new P(*m_accessor, m_cpu, origin.msr, includeDisabled);
    case Origin::Fused:
        return new P(*m_accessor, m_cpu, origin.offset, includeDisabled);
    }
    return nullptr;
}

#endif

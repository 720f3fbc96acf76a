#ifndef VANTREL_PSTATES_COREPSTATETABLE_H
#define VANTREL_PSTATES_COREPSTATETABLE_H

#include <cstdint>
#include <string>
#include <vector>

class CorePState;
class CPU;

// The core P-states of one CPU in table order (as built or edited, not sorted), with the
// source they came from. The table owns its P-states: callers iterate, index, insert,
// erase and replace elements of `pstates` directly, and set `source` to Custom after
// editing.
class CorePStateTable
{
public:
    // Where a table comes from; the values are stored in configuration files and logs.
    enum Source {
        Auto = 0,       // ask the list factory to find the first source that works
        Pss = 1,        // firmware _PSS objects
        Xpss = 2,       // firmware XPSS objects
        Msr = 3,        // the P-state MSRs
        Fused = 4,      // the fused P-state registers in PCI configuration space
        Generated = 5,  // computed by the family (Brix only)
        Custom = 6      // edited by the user
    };

    // "auto", "pss", "xpss", "msr", "fused", "generated", "custom"; empty for a value
    // outside the enumeration.
    static std::string sourceWord(Source source);
    // The source of a configuration word; false (and source untouched) for any other text.
    static bool sourceFromWord(const std::string& word, Source& source);

    // The tables of all CPUs with hardware P-state control, in topology order, at most
    // one per CPU. Owns its tables.
    class CorePStateTableList : public std::vector<CorePStateTable*>
    {
    public:
        CorePStateTableList() = default;
        ~CorePStateTableList();
        CorePStateTableList(const CorePStateTableList&) = delete;
        CorePStateTableList& operator=(const CorePStateTableList&) = delete;

        // The first table, in list order, that applies to a CPU with the APIC ID of cpu
        // (CorePStateTableAppliesToCore); null when none does. The result belongs to the
        // list.
        CorePStateTable* tableForCPU(const CPU* cpu) const;
    };

    CorePStateTable();
    // The family destructors delete every P-state still in the table.
    virtual ~CorePStateTable();
    CorePStateTable(const CorePStateTable&) = delete;
    CorePStateTable& operator=(const CorePStateTable&) = delete;

    // The highest core frequency the processor allows, MHz.
    virtual uint32_t maxFrequency() const = 0;
    // The voltage of the processor's highest-voltage limit, volts.
    virtual double maxVoltage() const = 0;
    // The voltage of its lowest-voltage limit, volts.
    virtual double minVoltage() const = 0;
    // Boosted P-states of the processor; 0 for families without boost.
    virtual uint8_t boostStateCount() const = 0;
    // False when the count could not be read (D18F4x15C): boostStateCount() then holds no
    // value, and no software P-state number of the table can be told from a hardware one.
    virtual bool boostStateCountRead() const { return true; }
    // Writes every P-state to the registers of that source; true when all was written.
    virtual bool writeToHardware(Source source) = 0;
    // The VID codes of the highest and lowest allowed voltage: the bounds of the editor
    // pages' VID choices.
    virtual uint8_t maxVid() const = 0;
    virtual uint8_t minVid() const = 0;
    // A P-state was left out because its register could not be read, so the table does not
    // show all that the registers hold. False for tables not read from registers.
    virtual bool missesUnreadRegister() const { return false; }
    // The CPU the table was built for, also when it holds no P-state (none of its registers
    // could be read, or none could be made): a table's P-states name the CPUs they apply to,
    // which are not always its own.
    virtual const CPU* cpu() const = 0;

    std::vector<CorePState*> pstates;
    Source source;
};

#endif

#ifndef VANTREL_PSTATES_PSTATESTARTUPRECORD_H
#define VANTREL_PSTATES_PSTATESTARTUPRECORD_H

#include <cstdint>
#include <map>
#include <set>

class CPU;
class CorePStateTableBase;
class SystemAccessor;

// What the machine held when the program started: PstateMaxVal (D18F3xDC[10:8]) of every
// node and which P-state registers of every CPU were enabled. A cap the firmware set lies in
// nothing else: once the program has written the registers, the field no longer tells a
// P-state the firmware capped from one the user removed. CorePStateTableWriter keeps the cap
// with it. Taken once, through the family's tables read from the MSRs; the record answers for
// the machine of its accessor until it goes. Runs on the GUI thread.
class PStateStartupRecord
{
public:
    // Reads the record and makes it the one of the accessor's machine.
    explicit PStateStartupRecord(SystemAccessor& accessor);
    ~PStateStartupRecord();
    PStateStartupRecord(const PStateStartupRecord&) = delete;
    PStateStartupRecord& operator=(const PStateStartupRecord&) = delete;

    // The record of the accessor's machine; null when none was taken.
    static const PStateStartupRecord* of(const SystemAccessor& accessor);

    // The node device's field at start-up; false, with value 0, when it could not be read.
    bool pstateMaxVal(uint8_t device, uint8_t& value) const;
    // Whether P-state register index of the CPU was read, and read disabled, at start-up. A
    // register that could not be read is not known to have been disabled.
    bool wasDisabled(const CPU* cpu, int index) const;
    // Whether any P-state register of the CPU was read at start-up: false for a CPU none of
    // whose registers could be read, and for every CPU of a family without P-state registers.
    bool readRegistersOf(const CPU* cpu) const { return m_cpus.count(cpu) != 0; }
    // Whether the registers of any CPU were read.
    bool readAnyRegisters() const { return !m_cpus.empty(); }

private:
    void read();
    void readRegisters(const CorePStateTableBase& table);
    void readPStateMaxVal(uint8_t device);

    struct Registers
    {
        std::set<int> enabled;
        std::set<int> unread;
    };

    SystemAccessor* m_accessor;
    std::map<uint8_t, uint8_t> m_pstateMaxVals;  // by node device, those read
    std::map<const CPU*, Registers> m_cpus;       // the CPUs whose registers were read
};

#endif

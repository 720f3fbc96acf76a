#ifndef VANTREL_PSTATES_PSTATESTARTUPRECORD_H
#define VANTREL_PSTATES_PSTATESTARTUPRECORD_H

#include <cstdint>
#include <map>
#include <set>

class CPU;
class CorePStateTableBase;
class SystemAccessor;

// What the machine held when the program started: PstateMaxVal (D18F3xDC[10:8]) of every
// node and what every P-state register of every CPU held. A cap the firmware set lies in
// nothing else: once the program has written the registers, the field no longer tells a
// P-state the firmware capped from one the user removed. CorePStateTableWriter keeps the cap
// with it. Taken once, through the family's tables read from the MSRs; the record answers for
// the machine of its accessor until it goes. Runs on the GUI thread.
//
// The cap belongs to P-states, not to registers: an Add moves the P-states below its row to
// the next registers. So the record also follows where the P-states the firmware capped (those
// enabled above the field at start-up) stand now: each write of a table, each register a save
// disables and each register put back as it was at start-up tells it. A table read from the
// registers marks its P-states from it (CorePState::firmwareCapped).
class PStateStartupRecord
{
public:
    // Reads the record and makes it the one of the accessor's machine.
    explicit PStateStartupRecord(SystemAccessor& accessor);
    ~PStateStartupRecord();
    PStateStartupRecord(const PStateStartupRecord&) = delete;
    PStateStartupRecord& operator=(const PStateStartupRecord&) = delete;

    // The record of the accessor's machine; null when none was taken.
    static PStateStartupRecord* of(const SystemAccessor& accessor);

    // The node device's field at start-up; false, with value 0, when it could not be read.
    bool pstateMaxVal(uint8_t device, uint8_t& value) const;
    // Whether any P-state register of the CPU was read at start-up: false for a CPU none of
    // whose registers could be read, and for every CPU of a family without P-state registers.
    bool readRegistersOf(const CPU* cpu) const { return m_values.count(cpu) != 0; }
    // Whether the registers of any CPU were read.
    bool readAnyRegisters() const { return !m_values.empty(); }

    // Every P-state register of the CPU read at start-up, by hardware index, with what it held.
    const std::map<int, uint64_t>& valuesAtStart(const CPU* cpu) const;

    // Whether P-state register index of the CPU held, at start-up, a P-state the firmware
    // capped: enabled, above its node's field (which was read).
    bool wasCapped(const CPU* cpu, int index) const;
    // Whether it holds such a P-state now, wherever the writes since have moved it.
    bool holdsCapped(const CPU* cpu, int index) const;
    // The registers of the table's CPU that it holds a P-state of now hold those P-states.
    void noteWritten(const CorePStateTableBase& table);
    // The register holds no P-state any more (disabled by a save).
    void noteRemoved(const CPU* cpu, int index);
    // The register (every P-state register of every CPU) holds what it held at start-up again.
    void noteRestored(const CPU* cpu, int index);
    void noteAllRestored();

private:
    void read();
    void readRegisters(const CorePStateTableBase& table);
    void readPStateMaxVal(uint8_t device);

    SystemAccessor* m_accessor;
    std::map<uint8_t, uint8_t> m_pstateMaxVals;  // by node device, those read
    std::map<const CPU*, std::map<int, uint64_t>> m_values;  // by CPU, the registers read
    std::map<const CPU*, std::set<int>> m_cappedAtStart;  // by CPU, the registers of capped P-states
    std::map<const CPU*, std::set<int>> m_cappedNow;
};

#endif

#ifndef VANTREL_TRANSITION_STARTUPPSTATES_H
#define VANTREL_TRANSITION_STARTUPPSTATES_H

#include <cstdint>
#include <map>
#include <utility>

class CPU;
class SystemAccessor;

// The P-state number each core ran at start-up (C001_0063[2:0], software numbering) and the
// request that sends a core back to it (C001_0062[2:0]). A core whose number could not be read
// is remembered as such (and logged): after a load from the firmware, and at the restore at
// exit, it is sent to an enabled P-state instead. After every other write of the P-state
// registers, a core left on one it may no longer select is sent on to one it may.
// GUI thread only.
class StartupPStates
{
public:
    static constexpr uint32_t MSR_C001_0062 = 0xC0010062u;
    static constexpr uint32_t MSR_C001_0063 = 0xC0010063u;
    static constexpr uint32_t PSTATE_NUMBER_MASK = 0x7; // C001_0062/63 [2:0]
    static constexpr int CONFIRM_READS = 1024;          // status reads, as many as a transition makes

    explicit StartupPStates(SystemAccessor* accessor);

    // Reads and keeps the CPU's current number; false (nothing kept, a warning logged) when
    // the read fails.
    bool save(const CPU* cpu);
    // Once a load from the firmware, or the restore at exit, has put back the P-state registers
    // firstMsr..lastMsr and PstateMaxVal: every CPU that was saved is asked for its start-up
    // number, or, where none was read or its register is now disabled or above PstateMaxVal,
    // for an enabled P-state within PstateMaxVal (logged, with which), and waited for as a
    // transition waits for its core: until C001_0063 shows the number, at most CONFIRM_READS
    // reads. A request that failed, a core that did not get there or one that could be sent
    // nowhere is logged; false when there was one.
    bool requestAndConfirmAll(uint32_t firstMsr, uint32_t lastMsr) const;
    // After any other write of the P-state registers firstMsr..lastMsr and PstateMaxVal (Save
    // CPUs, a table load, a configuration load): every core of the topology with P-state
    // control that runs a register now disabled or above PstateMaxVal is asked for the next
    // slower P-state it may select, else the slowest one, and waited for as above; each is
    // logged with the state it left and the one it was asked for. A core whose state or
    // registers cannot be read stays where it is (logged). No start-up number is needed. False
    // when a request failed, a core did not get there or one could be sent nowhere.
    bool moveOffUnselectable(uint32_t firstMsr, uint32_t lastMsr) const;

private:
    // The enabled P-state registers of a CPU that software can ask for, as they stand now.
    struct Selectable
    {
        uint32_t firstMsr = 0;
        uint8_t enabled = 0;   // bit n: register n is enabled (its read succeeded)
        uint8_t unread = 0;    // bit n: register n could not be read
        int lowest = 0;        // the first register a software number reaches (boosted count)
        int highest = -1;      // PstateMaxVal, or the last register; -1 when D18F3xDC could not be read
    };

    Selectable selectableOf(const CPU* cpu, uint32_t firstMsr, uint32_t lastMsr, int boosted) const;
    static bool allows(const Selectable& selectable, int hardware);
    static int nearestTo(const Selectable& selectable, int hardware);
    static int slowerThan(const Selectable& selectable, int hardware);
    bool moveOff(const CPU* cpu, uint32_t firstMsr, uint32_t lastMsr, int boosted) const;
    int currentHardwareIndex(const CPU* cpu, int boosted) const;
    bool sendBack(const CPU* cpu, unsigned number, const Selectable& selectable, int boosted) const;
    bool sendElsewhere(const CPU* cpu, const Selectable& selectable, int boosted, const wchar_t* why) const;
    bool requestNumber(const CPU* cpu, unsigned number) const;
    bool confirm(const CPU* cpu, unsigned number) const;
    bool requestAndConfirm(const CPU* cpu, unsigned number, const wchar_t* what) const;
    int boostedCount() const;

    SystemAccessor* m_accessor;
    std::map<int, std::pair<const CPU*, unsigned>> m_numbers; // by APIC ID
    std::map<int, const CPU*> m_unread;                       // by APIC ID: the read failed
};

#endif

#ifndef VANTREL_TRANSITION_STARTUPPSTATES_H
#define VANTREL_TRANSITION_STARTUPPSTATES_H

#include <cstdint>
#include <map>
#include <utility>

class CPU;
class SystemAccessor;

// The P-state number each core ran at start-up (C001_0063[2:0], software numbering) and the
// request that sends a core back to it (C001_0062[2:0]). Only numbers whose read succeeded are
// kept, so a core whose number is unknown is never asked for one. GUI thread only.
class StartupPStates
{
public:
    static constexpr uint32_t MSR_C001_0062 = 0xC0010062u;
    static constexpr uint32_t MSR_C001_0063 = 0xC0010063u;
    static constexpr uint32_t PSTATE_NUMBER_MASK = 0x7; // C001_0062/63 [2:0]
    static constexpr int CONFIRM_READS = 1024;          // status reads, as many as a transition makes

    explicit StartupPStates(SystemAccessor* accessor);

    // Reads and keeps the CPU's current number; false (nothing kept) when the read fails.
    bool save(const CPU* cpu);
    bool has(const CPU* cpu) const;
    // Read-modify-write of C001_0062 with the kept number. True, with nothing written, when no
    // number was kept or the CPU has no MSR accessor; a failed read or write is logged.
    bool request(const CPU* cpu) const;
    // Every CPU with a kept number is asked for it and waited for as a transition waits for its
    // core: until C001_0063 shows the number, at most CONFIRM_READS reads. A request that
    // failed or a core that did not get there is logged; false when there was one.
    bool requestAndConfirmAll() const;

private:
    bool confirm(const CPU* cpu, unsigned number) const;

    SystemAccessor* m_accessor;
    std::map<int, std::pair<const CPU*, unsigned>> m_numbers; // by APIC ID
};

#endif

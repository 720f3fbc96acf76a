#ifndef VANTREL_TRANSITION_LEFTOUTPSTATES_H
#define VANTREL_TRANSITION_LEFTOUTPSTATES_H

#include "pstates/CorePStateTable.h"

#include <set>
#include <string>
#include <vector>

class PStateStartupRecord;
class SystemAccessor;

// The P-states a run goes without because their registers could not be read: on a CPU whose
// table lacks registers it could not read, those registers; a CPU with P-state control none of
// whose registers could be read at start-up has no table, and goes without every P-state. Such a
// run is not a whole one, as one without a processor is not: whoever reads its log, or its exit
// code, is told. CPUs are named by APIC ID, as the log names them.
class LeftOutPStates
{
public:
    LeftOutPStates() = default;
    LeftOutPStates(const SystemAccessor& accessor, const CorePStateTable::CorePStateTableList& tables,
                   const PStateStartupRecord* startup);

    bool empty() const { return m_cpus.empty(); }
    // One line per CPU, what is left out and why: "P-state register C001_0065 of CPU 1 (could
    // not be read)", "every P-state of CPU 2 (none of its P-state registers could be read)".
    std::vector<std::string> lines() const;

private:
    struct LeftOutCPU
    {
        int apicId;
        std::set<int> registers; // hardware indexes; empty: the CPU has no table
    };

    static std::string lineFor(const LeftOutCPU& cpu);

    std::vector<LeftOutCPU> m_cpus;
};

#endif

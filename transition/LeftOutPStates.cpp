#include "transition/LeftOutPStates.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTableBase.h"
#include "pstates/PStateControl.h"
#include "pstates/PStateStartupRecord.h"

#include <cstdio>

namespace {
// "C001_0065": the register's name as the processor's documents write it.
std::string registerName(int index)
{
    const unsigned number = CorePStateTableBase::MSR_C001_0064 + static_cast<unsigned>(index);
    char name[16];
    std::snprintf(name, sizeof name, "%04X_%04X", number >> 16, number & 0xFFFFu);
    return name;
}
} // namespace

LeftOutPStates::LeftOutPStates(const SystemAccessor& accessor, const CorePStateTable::CorePStateTableList& tables,
                               const PStateStartupRecord* startup)
{
    for (const CorePStateTable* table : tables) {
        const CorePStateTableBase* base = dynamic_cast<const CorePStateTableBase*>(table);
        if (!base || !base->cpu())
            continue;
        const std::set<int> unread = base->unreadRegisters();
        if (!unread.empty())
            m_cpus.push_back({base->cpu()->apicId, unread});
    }
    const CPUTopology* topology = accessor.topology();
    if (!topology || !startup || !startup->readAnyRegisters())
        return;
    for (const CPU* cpu : topology->cpus())
        if (cpu && !tables.tableForCPU(cpu) && PStateControl::isSupported(accessor, cpu)
            && !startup->readRegistersOf(cpu))
            m_cpus.push_back({cpu->apicId, {}});
}

std::vector<std::string> LeftOutPStates::lines() const
{
    std::vector<std::string> lines;
    for (const LeftOutCPU& cpu : m_cpus)
        lines.push_back(lineFor(cpu));
    return lines;
}

std::string LeftOutPStates::lineFor(const LeftOutCPU& cpu)
{
    const std::string of = " of CPU " + std::to_string(cpu.apicId);
    if (cpu.registers.empty())
        return "every P-state" + of + " (none of its P-state registers could be read)";
    std::string names;
    for (int index : cpu.registers)
        names += (names.empty() ? "" : ", ") + registerName(index);
    return (cpu.registers.size() == 1 ? "P-state register " : "P-state registers ") + names + of
           + " (could not be read)";
}

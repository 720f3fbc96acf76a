#include "pstates/CorePStateTableWriter.h"

#include "app/LogStream.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTableAppliesToCore.h"
#include "pstates/CorePStateTableBase.h"
#include "pstates/NodeRegisterLock.h"
#include "pstates/PStateControl.h"
#include "pstates/PStateMaxVal.h"
#include "pstates/PStateStartupRecord.h"

#include <algorithm>
#include <map>
#include <set>

namespace {
// What a node's tables give its field.
struct NodeTables
{
    CorePStateTableBase* writer = nullptr;  // a written table that names the node
    int highest = 0;
    bool changed = false;  // a write of the node enabled or disabled a register
    const CPU* notWritten = nullptr;  // the CPU of a table that was refused or failed
    const CPU* unknown = nullptr;     // a CPU of the node that no table holds P-states of
    std::set<int> unread;  // registers of the node's tables that could not be read
    const PStateStartupRecord* startup = nullptr;
    int added = -1;  // the highest enabled register that was disabled at start-up
};

// Notes the table's enabled P-states in the node's highest and added.
void noteEnabled(const CorePStateTableBase& table, NodeTables& node)
{
    node.highest = std::max(node.highest, PStateMaxVal::highestEnabled(table.pstates));
    node.startup = PStateStartupRecord::of(table.accessor());
    if (!node.startup)
        return;
    for (const CorePState* pstate : table.pstates)
        if (pstate->isEnabled() && node.startup->wasDisabled(pstate->cpu(), pstate->hardwareIndex()))
            node.added = std::max(node.added, pstate->hardwareIndex());
}

// The highest value the field may take: a P-state the firmware capped stays capped, and only a
// register the user enabled above the cap lifts it, as far as that register. Without the
// start-up value no cap is known.
int capFor(const NodeTables& node, uint8_t device)
{
    uint8_t atStart = 0;
    if (!node.startup || !node.startup->pstateMaxVal(device, atStart))
        return static_cast<int>(PStateMaxVal::MASK);
    return std::max(static_cast<int>(atStart), node.added);
}

// The highest enabled index, unless the field now reaches a register above it that a table
// could not read: that register may hold an enabled P-state, and an unread register is no
// disabled one. The field is then lowered no further than that register, and never raised to
// one.
int fieldFor(const NodeTables& node)
{
    int value = node.highest;
    if (node.unread.empty())
        return value;
    const int now = node.writer->pstateMaxVal();
    for (int index : node.unread)
        if (index > value && index <= now)
            value = index;
    return value;
}

// The node a table counts for: that of its P-states, else of the CPU it was read for.
const CPU* nodeCPUOf(const CorePStateTableBase& table)
{
    return table.nodeCPU() ? table.nodeCPU() : table.cpu();
}

// A table none of whose registers could be read holds nothing to write: its CPU is one of
// those whose P-states are not known, not a failed write.
bool wasUnread(const CorePStateTableBase& table)
{
    return table.pstates.empty() && table.missesUnreadRegister();
}

// Notes, for each node a table was given for, a CPU with P-state control that no given table
// holds P-states of: the list factories leave out a CPU none of whose registers could be read.
// Its highest enabled P-state is not known, so no value of the node's field can be told right.
void noteUnknownCPUs(const std::vector<CorePStateTable*>& tables, const SystemAccessor& accessor,
                     std::map<uint8_t, NodeTables>& nodes)
{
    const CPUTopology* topology = accessor.topology();
    if (!topology)
        return;
    for (const CPU* cpu : topology->cpus()) {
        const auto node = nodes.find(NodeRegisterLock::deviceOf(cpu));
        if (node == nodes.end() || node->second.unknown || !PStateControl::isSupported(accessor, cpu))
            continue;
        if (std::none_of(tables.begin(), tables.end(), CorePStateTableAppliesToCore(cpu)))
            node->second.unknown = cpu;
    }
}

void logKept(uint8_t device, const wchar_t* reason, const CPU* cpu, const wchar_t* after)
{
    logWarn << L"PstateMaxVal of device " << std::hex << unsigned(device) << std::dec << L" left as it was: "
            << reason << (cpu ? cpu->apicId : -1) << after << std::flush;
}
} // namespace

std::vector<bool> CorePStateTableWriter::write(const std::vector<CorePStateTable*>& tables)
{
    std::vector<bool> written;
    std::vector<bool> changed;
    for (CorePStateTable* table : tables) {
        written.push_back(table && table->writeToHardware(CorePStateTable::Msr));
        const CorePStateTableBase* base = dynamic_cast<const CorePStateTableBase*>(table);
        changed.push_back(written.back() && base && base->changedEnabling());
    }
    writeFields(tables, written, changed);
    return written;
}

void CorePStateTableWriter::writePStateMaxVals(const std::vector<CorePStateTable*>& tables,
                                               const std::vector<bool>& written, const std::vector<bool>& changed)
{
    std::vector<bool> ok(tables.size(), false);
    std::vector<bool> enabling(tables.size(), false);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        ok[t] = tables[t] && t < written.size() && written[t];
        enabling[t] = ok[t] && t < changed.size() && changed[t];
    }
    writeFields(tables, ok, enabling);
}

void CorePStateTableWriter::writeFields(const std::vector<CorePStateTable*>& tables, const std::vector<bool>& written,
                                        const std::vector<bool>& changed)
{
    std::map<uint8_t, NodeTables> nodes;
    // A failed table of no known node could be any node's.
    bool unplacedFailure = false;
    const SystemAccessor* accessor = nullptr;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const bool ok = written[t];
        CorePStateTableBase* base = dynamic_cast<CorePStateTableBase*>(tables[t]);
        const CPU* cpu = base ? nodeCPUOf(*base) : nullptr;
        if (!cpu) {
            unplacedFailure = unplacedFailure || !ok;
            continue;
        }
        accessor = &base->accessor();
        NodeTables& node = nodes[NodeRegisterLock::deviceOf(cpu)];
        if (!ok && !node.notWritten && !wasUnread(*base))
            node.notWritten = base->cpu() ? base->cpu() : cpu;
        if (!ok)
            continue;
        node.changed = node.changed || changed[t];
        noteEnabled(*base, node);
        const std::set<int> unread = base->unreadRegisters();
        node.unread.insert(unread.begin(), unread.end());
        if (!node.writer && base->nodeCPU())
            node.writer = base;
    }
    if (accessor)
        noteUnknownCPUs(tables, *accessor, nodes);
    for (const auto& entry : nodes) {
        const NodeTables& node = entry.second;
        if (unplacedFailure && !node.notWritten) {
            logWarn << L"PstateMaxVal of device " << std::hex << unsigned(entry.first) << std::dec
                    << L" left as it was: a P-state table of no known node was not written" << std::flush;
            continue;
        }
        if (node.notWritten) {
            logKept(entry.first, L"the P-state table of CPU ", node.notWritten, L" was not written");
            continue;
        }
        if (node.unknown) {
            logKept(entry.first, L"the P-state registers of CPU ", node.unknown, L" could not be read");
            continue;
        }
        // Values alone change no register's selectability: a cap the firmware set stays.
        if (!node.writer || !node.changed)
            continue;
        const int value = std::min(fieldFor(node), capFor(node, entry.first));
        if (!node.writer->setPStateMaxVal(static_cast<uint8_t>(value)))
            logWarn << L"PstateMaxVal " << value << L" not written to D18F3xDC of device " << std::hex
                    << unsigned(entry.first) << std::dec << std::flush;
    }
}

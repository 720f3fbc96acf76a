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
#include "pstates/PStateStartupRecord.h"
#include "pstates/RegisterFields.h"

#include <algorithm>
#include <map>
#include <set>

namespace {
// What a node's tables give its field.
struct NodeTables
{
    CorePStateTableBase* writer = nullptr;  // a written table that names the node
    // The highest register holding an enabled P-state meant to be selectable; 0 when none does:
    // a disabled register, or a capped P-state, must never become selectable.
    int highest = 0;
    bool changed = false;  // a write of the node enabled or disabled a register
    const CPU* notWritten = nullptr;  // the CPU of a table that was refused or failed
    const CPU* unknown = nullptr;     // a CPU of the node that no table holds P-states of
    std::set<int> unread;  // registers of the node's tables that could not be read
};

// Notes the table's highest enabled P-state that is meant to be selectable: every one but a
// P-state the firmware capped, wherever it stands now. A capped one below it is selectable all
// the same, as the field cannot leave it out.
void noteSelectable(const CorePStateTableBase& table, NodeTables& node)
{
    for (const CorePState* pstate : table.pstates)
        if (pstate->isEnabled() && !pstate->firmwareCapped())
            node.highest = std::max(node.highest, pstate->hardwareIndex());
}

// The record follows where the capped P-states now stand.
void noteWritten(const CorePStateTableBase& table)
{
    if (PStateStartupRecord* startup = PStateStartupRecord::of(table.accessor()))
        startup->noteWritten(table);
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

constexpr unsigned PSTATE_ENABLE_SHIFT = 63;

// Puts every P-state register of the table's CPU that the table holds no P-state of back as
// it was at start-up; enabling is set when one of them changes PstateEn. False when one could
// not be read or written (logged).
bool putBackBeyond(const CorePStateTableBase& table, PStateStartupRecord& startup, bool& enabling)
{
    std::set<int> kept = table.unreadRegisters();
    for (const CorePState* pstate : table.pstates)
        kept.insert(pstate->hardwareIndex());
    const CPU* cpu = table.cpu();
    bool ok = true;
    for (const auto& entry : startup.valuesAtStart(cpu)) {
        if (kept.count(entry.first))
            continue;
        const uint32_t msr = CorePStateTableBase::MSR_C001_0064 + static_cast<uint32_t>(entry.first);
        const uint64_t atStart = entry.second;
        uint64_t now = 0;
        if (!RegisterFields::readMsr(table.accessor(), cpu, msr, now)
            || (now != atStart
                && !RegisterFields::updateMsr(table.accessor(), cpu, msr, [atStart](uint64_t) { return atStart; }))) {
            logWarn << L"P-state register " << std::hex << std::uppercase << msr << std::dec << std::nouppercase
                    << L" of CPU " << (cpu ? cpu->apicId : -1) << L" could not be put back as it was at start-up"
                    << std::flush;
            ok = false;
            continue;
        }
        enabling = enabling || ((now ^ atStart) >> PSTATE_ENABLE_SHIFT) != 0;
        startup.noteRestored(cpu, entry.first);
    }
    return ok;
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
        if (written.back() && base)
            noteWritten(*base);
    }
    writeFields(tables, written, changed);
    return written;
}

std::vector<bool> CorePStateTableWriter::writeLoaded(const std::vector<CorePStateTable*>& tables)
{
    std::vector<bool> written;
    std::vector<bool> changed;
    for (CorePStateTable* table : tables) {
        written.push_back(table && table->writeToHardware(CorePStateTable::Msr));
        const CorePStateTableBase* base = dynamic_cast<const CorePStateTableBase*>(table);
        bool enabling = written.back() && base && base->changedEnabling();
        if (written.back() && base) {
            noteWritten(*base);
            PStateStartupRecord* startup = PStateStartupRecord::of(base->accessor());
            if (startup && !putBackBeyond(*base, *startup, enabling))
                written.back() = false;
        }
        changed.push_back(written.back() && enabling);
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
        noteSelectable(*base, node);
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
        const int value = fieldFor(node);
        if (!node.writer->setPStateMaxVal(static_cast<uint8_t>(value)))
            logWarn << L"PstateMaxVal " << value << L" not written to D18F3xDC of device " << std::hex
                    << unsigned(entry.first) << std::dec << std::flush;
    }
}

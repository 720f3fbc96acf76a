#include "pstates/CorePStateTableWriter.h"

#include "app/LogStream.h"
#include "pstates/CorePStateTableBase.h"
#include "pstates/NodeRegisterLock.h"
#include "pstates/PStateMaxVal.h"

#include <algorithm>
#include <map>
#include <set>

namespace {
// What a node's tables give its field.
struct NodeTables
{
    CorePStateTableBase* writer = nullptr;  // a written table that names the node
    int highest = 0;
    bool allWritten = true;
    std::set<int> unread;  // registers of the node's tables that could not be read
};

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
} // namespace

std::vector<bool> CorePStateTableWriter::write(const std::vector<CorePStateTable*>& tables)
{
    std::vector<bool> written;
    for (CorePStateTable* table : tables)
        written.push_back(table && table->writeToHardware(CorePStateTable::Msr));
    writeFields(tables, written);
    return written;
}

void CorePStateTableWriter::writePStateMaxVals(const std::vector<CorePStateTable*>& tables)
{
    std::vector<bool> read;
    for (const CorePStateTable* table : tables)
        read.push_back(table != nullptr);
    writeFields(tables, read);
}

void CorePStateTableWriter::writeFields(const std::vector<CorePStateTable*>& tables, const std::vector<bool>& written)
{
    std::map<uint8_t, NodeTables> nodes;
    // A failed table of no known node could be any node's.
    bool unplacedFailure = false;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const bool ok = written[t];
        CorePStateTableBase* base = dynamic_cast<CorePStateTableBase*>(tables[t]);
        const CPU* cpu = base ? nodeCPUOf(*base) : nullptr;
        if (!cpu) {
            unplacedFailure = unplacedFailure || !ok;
            continue;
        }
        NodeTables& node = nodes[NodeRegisterLock::deviceOf(cpu)];
        node.allWritten = node.allWritten && ok;
        if (!ok)
            continue;
        node.highest = std::max(node.highest, PStateMaxVal::highestEnabled(base->pstates));
        const std::set<int> unread = base->unreadRegisters();
        node.unread.insert(unread.begin(), unread.end());
        if (!node.writer && base->nodeCPU())
            node.writer = base;
    }
    for (const auto& entry : nodes) {
        const NodeTables& node = entry.second;
        if (!node.allWritten || unplacedFailure) {
            logWarn << L"PstateMaxVal of device " << std::hex << unsigned(entry.first) << std::dec
                    << L" left as it was: a P-state table of the node was not written" << std::flush;
            continue;
        }
        if (!node.writer)
            continue;
        const int value = fieldFor(node);
        if (!node.writer->setPStateMaxVal(static_cast<uint8_t>(value)))
            logWarn << L"PstateMaxVal " << value << L" not written to D18F3xDC of device " << std::hex
                    << unsigned(entry.first) << std::dec << std::flush;
    }
}

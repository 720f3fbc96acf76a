/*
 * Refuses a configuration whose boosted P-state count would leave a CPU without an unboosted one.
 * check() holds each node's stored count against the figure from pstatesByNode(), which is the
 * lowest among the node's CPUs. A CPU's figure comes from enabledAfterLoad(), which replays the
 * load on a map from hardware index to enabled flag: registers first, then the snapshot, then the
 * stored table.
 */
#include "highlevel/ui/settings/BoostedCountCheck.h"

#include "app/ConfigException.h"
#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "app/ValueIterator.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "highlevel/ui/editors/PStateSourceNames.h"
#include "lowlevel/CPU.h"
#include "lowlevel/Node.h"
#include "pstates/CorePState.h"

#include <QString>

#include <memory>
#include <set>
#include <string>
#include <vector>

BoostedCountCheck::BoostedCountCheck(SystemAccessor* accessor) : m_accessor(accessor) {}

void BoostedCountCheck::check() const
{
    for (const auto& node : pstatesByNode()) {
        unsigned count = 0;
        // With 5 P-states on the node a count of 4 passes, while 5 or more throws. Nodes are
        // visited by ascending id, and the first one that fails ends the check.
        if (!storedCount(node.first, count) || count < node.second)
            continue;
        throw ConfigException(std::string(ConfigKeys::BOOST_SETTINGS) + "/"
                              + ConfigKeys::numbered(ConfigKeys::BOOST_NODE, node.first) + "/"
                              + ConfigKeys::NUM_BOOST_STATES + " = " + std::to_string(count)
                              + " boosts every P-state of node " + std::to_string(node.first) + ", which has "
                              + std::to_string(node.second) + ": at least one must stay unboosted.");
    }
}

std::map<int, unsigned> BoostedCountCheck::pstatesByNode() const
{
    std::map<int, unsigned> pstates;
    std::set<int> unknown;
    std::unique_ptr<CorePStateTable::CorePStateTableList> tables(
        PStatePageSupport::hardwareTables(m_accessor, "boosted P-state count not checked"));
    // Without tables the map stays empty, so check() has nothing to compare and passes.
    if (!tables)
        return pstates;
    for (const CorePStateTable* table : *tables) {
        const CPU* cpu = PStatePageSupport::tableCPU(table);
        if (!cpu || !cpu->node)
            continue;
        const int node = cpu->node->id;
        // One such table is enough to drop the whole node. It is only noted here and erased after
        // the loop, because a later table of the same node would otherwise enter it again.
        if (table->pstates.empty() || !PStatePageSupport::unreadRegisters(table).empty())
            unknown.insert(node);
        // Gaps count too: with indexes 0, 1 and 3 enabled and 2 disabled the result is 4. With
        // nothing enabled it stays 0, and then even a stored count of 0 is refused.
        unsigned highest = 0;
        for (const auto& held : enabledAfterLoad(*table))
            if (held.second && unsigned(held.first) + 1 > highest)
                highest = unsigned(held.first) + 1;
        // The smallest figure is kept: CPUs with 5 and 4 P-states give the node 4.
        const auto known = pstates.find(node);
        if (known == pstates.end() || highest < known->second)
            pstates[node] = highest;
    }
    for (int node : unknown)
        pstates.erase(node);
    return pstates;
}

std::map<int, bool> BoostedCountCheck::enabledAfterLoad(const CorePStateTable& registers) const
{
    std::map<int, bool> enabled;
    for (const CorePState* pstate : registers.pstates)
        enabled[pstate->hardwareIndex()] = pstate->isEnabled();
    // The snapshot must go first, since takeStoredTable() looks up the flags of unread places in
    // the map it leaves.
    takeSnapshot(registers, enabled);
    takeStoredTable(PStatePageSupport::tableCPU(&registers), enabled);
    return enabled;
}

// As the snapshot is written back: by the index each stored P-state names, by position in a
// snapshot stored before the index key.
void BoostedCountCheck::takeSnapshot(const CorePStateTable& registers, std::map<int, bool>& enabled) const
{
    using namespace PStatePageSupport;
    const CPU* cpu = tableCPU(&registers);
    const int t = storedTablePlace(ConfigKeys::SYSTEM, cpu, tablePlace(m_accessor, cpu));
    const unsigned count = storedElementCount(ConfigKeys::SYSTEM, t);
    if (count == 0)
        return;
    std::map<int, int> positions = storedPositionsByIndex(ConfigKeys::SYSTEM, t);
    // Without stored indexes, position p stands for the p-th register, bounded by both lists: 5
    // stored elements against 4 registers use positions 0 to 3.
    if (positions.empty())
        for (std::size_t p = 0; p < count && p < registers.pstates.size(); ++p)
            positions[registers.pstates[p]->hardwareIndex()] = static_cast<int>(p);
    for (const auto& at : positions)
        enabled[at.first] = pstateKey(ConfigKeys::SYSTEM, t, at.second, ConfigKeys::ENABLE).getValue<bool>();
}

// The stored table replaces the CPU's table, and it is the table the CPU runs on; a place
// marked unread keeps its register as it is.
bool BoostedCountCheck::takeStoredTable(const CPU* cpu, std::map<int, bool>& enabled) const
{
    using namespace PStatePageSupport;
    if (storedSourceWord() != sourceNameOf(CorePStateTable::Custom))
        return false;
    const int t = storedTablePlace(ConfigKeys::CPU_SETTINGS, cpu, tablePlace(m_accessor, cpu));
    unsigned size = 0;
    if (storedElementCount(ConfigKeys::CPU_SETTINGS, t) == 0 || !storedUnsigned(tableKey(t, ConfigKeys::SIZE), size)
        || size == 0)
        return false;
    std::vector<int> indexes;
    // Indexes that cannot be loaded, or fewer or more of them than the stored size, leave the
    // flags from registers and snapshot in force.
    if (!loadable(storedHardwareIndexes(t, size, indexLimit(false, 0), indexes)) || indexes.size() != size)
        return false;
    // Built apart from enabled because unread places still need the old flags. Indexes the stored
    // table does not name vanish with the swap at the end.
    std::map<int, bool> stored;
    for (unsigned i = 0; i < size; ++i) {
        const int p = static_cast<int>(i);
        const int index = indexes[i];
        // An unread place at index 2 keeps the flag index 2 already had; an index the map lacks
        // counts as disabled.
        if (storedUnread(t, p))
            stored[index] = enabled.count(index) && enabled.at(index);
        else
            stored[index] = pstateKey(ConfigKeys::CPU_SETTINGS, t, p, ConfigKeys::ENABLE).getValue<bool>();
    }
    enabled = stored;
    return true;
}

bool BoostedCountCheck::storedCount(int nodeId, unsigned& count)
{
    ValueIterator key = Configuration::instance().rootIterator();
    for (const std::string& name : {std::string(ConfigKeys::BOOST_SETTINGS),
                                    ConfigKeys::numbered(ConfigKeys::BOOST_NODE, nodeId),
                                    std::string(ConfigKeys::NUM_BOOST_STATES)}) {
        // Each level is tested before stepping down to it, so a missing one simply means no count.
        if (key.childSize(name) == 0)
            return false;
        key = key.child(name, 0);
    }
    if (!key.hasValue())
        return false;
    bool number = false;
    // Text such as "abc", or a number too large for unsigned, fails to convert, and check() then
    // treats the node as having no count.
    count = QString::fromStdString(key.getString()).toUInt(&number);
    return number;
}

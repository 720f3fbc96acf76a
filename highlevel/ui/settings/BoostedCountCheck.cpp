#include "highlevel/ui/settings/BoostedCountCheck.h"

#include "app/ConfigException.h"
#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "app/ValueIterator.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "lowlevel/CPU.h"
#include "lowlevel/Node.h"
#include "pstates/CorePState.h"

#include <QString>

#include <memory>
#include <set>
#include <string>

BoostedCountCheck::BoostedCountCheck(SystemAccessor* accessor) : m_accessor(accessor) {}

void BoostedCountCheck::check() const
{
    for (const auto& node : pstatesByNode()) {
        unsigned count = 0;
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
    if (!tables)
        return pstates;
    for (const CorePStateTable* table : *tables) {
        const CPU* cpu = PStatePageSupport::tableCPU(table);
        if (!cpu || !cpu->node)
            continue;
        const int node = cpu->node->id;
        if (table->pstates.empty() || !PStatePageSupport::unreadRegisters(table).empty())
            unknown.insert(node);
        unsigned& highest = pstates[node];
        for (const CorePState* pstate : table->pstates)
            if (pstate->isEnabled() && unsigned(pstate->hardwareIndex()) + 1 > highest)
                highest = unsigned(pstate->hardwareIndex()) + 1;
    }
    for (int node : unknown)
        pstates.erase(node);
    return pstates;
}

bool BoostedCountCheck::storedCount(int nodeId, unsigned& count)
{
    ValueIterator key = Configuration::instance().rootIterator();
    for (const std::string& name : {std::string(ConfigKeys::BOOST_SETTINGS),
                                    ConfigKeys::numbered(ConfigKeys::BOOST_NODE, nodeId),
                                    std::string(ConfigKeys::NUM_BOOST_STATES)}) {
        if (key.childSize(name) == 0)
            return false;
        key = key.child(name, 0);
    }
    if (!key.hasValue())
        return false;
    bool number = false;
    count = QString::fromStdString(key.getString()).toUInt(&number);
    return number;
}

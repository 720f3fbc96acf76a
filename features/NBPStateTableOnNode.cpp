/*
 * Finds a node's table through the node of its first state, matching by id, since the table
 * interface itself does not expose a node.
 */
#include "features/NBPStateTableOnNode.h"

#include "features/NBPState.h"
#include "lowlevel/Node.h"

bool NBPStateTableOnNode::operator()(const NBPStateTable* table) const
{
    // Tested in this order because front() must not be called on an empty table.
    if (!table || table->empty() || !table->front())
        return false;
    const Node* node = table->front()->node();
    return node && node->id == m_nodeId;
}

NBPStateTable* findNBPStateTableForNode(const NBPStateTable::NBPStateTableList* tables, const Node* node)
{
    if (!tables || !node)
        return nullptr;
    const NBPStateTableOnNode onNode(node->id);
    for (NBPStateTable* table : *tables) {
        if (onNode(table))
            return table;
    }
    return nullptr;
}

#ifndef VANTREL_FEATURES_NBPSTATETABLEONNODE_H
#define VANTREL_FEATURES_NBPSTATETABLEONNODE_H

#include "features/NBPStateTable.h"

class Node;

// True for a table that holds states and whose first state belongs to the node id.
class NBPStateTableOnNode
{
public:
    explicit NBPStateTableOnNode(int nodeId) : m_nodeId(nodeId) {}
    bool operator()(const NBPStateTable* table) const;

private:
    int m_nodeId;
};

// The first table of the list on the node (an empty table is never found), or null.
NBPStateTable* findNBPStateTableForNode(const NBPStateTable::NBPStateTableList* tables, const Node* node);

#endif

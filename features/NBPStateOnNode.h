#ifndef VANTREL_FEATURES_NBPSTATEONNODE_H
#define VANTREL_FEATURES_NBPSTATEONNODE_H

#include "features/NBPState.h"

class Node;

// True for a state that belongs to the node id.
class NBPStateOnNode
{
public:
    explicit NBPStateOnNode(int nodeId) : m_nodeId(nodeId) {}
    bool operator()(const NBPState* state) const;

private:
    int m_nodeId;
};

// The first blank state of the list on the node, or null.
NBPState* findNBPStateForNode(const NBPState::NBPStateList* blanks, const Node* node);

#endif

/*
 * Picks a state out of a list by its node's id rather than by pointer, so a different Node object
 * with the same id still matches.
 */
#include "features/NBPStateOnNode.h"

#include "lowlevel/Node.h"

bool NBPStateOnNode::operator()(const NBPState* state) const
{
    return state && state->node() && state->node()->id == m_nodeId;
}

NBPState* findNBPStateForNode(const NBPState::NBPStateList* blanks, const Node* node)
{
    if (!blanks || !node)
        return nullptr;
    const NBPStateOnNode onNode(node->id);
    for (NBPState* state : *blanks) {
        if (onNode(state))
            return state;
    }
    return nullptr;
}

#ifndef VANTREL_FEATURES_NBPSTATENODE_H
#define VANTREL_FEATURES_NBPSTATENODE_H

#include "lowlevel/Node.h"
#include "pstates/NodeRegisterLock.h"

#include <cstdint>

// Where the NB P-state registers of a node live, and how states compare by node.
namespace nbnode {

constexpr uint8_t BUS = 0;
// The first node's device, where the Sorn, Pirk and Mure NB registers are reached.
constexpr uint8_t FIRST_DEVICE = Node::FIRST_DEVICE;

// Device 18h plus the node id; 18h without a node.
inline uint8_t deviceOf(const Node* node)
{
    return node ? node->device() : FIRST_DEVICE;
}

// Nodes compare by id; a state without a node matches only another without one.
inline bool sameNode(const Node* a, const Node* b)
{
    if (!a || !b)
        return a == b;
    return a->id == b->id;
}

} // namespace nbnode

#endif

/*
 * Starts a node with id 0 and no package, and supplies two strict less-than orderings that
 * dereference both pointers, so neither may be null.
 */
#include "lowlevel/Node.h"

Node::Node() : id(0), internalNodeNumber(0), package(nullptr)
{
}

Node::~Node() = default;

bool Node::lessById(const Node* a, const Node* b)
{
    return a->id < b->id;
}

bool Node::lessByInternalNodeNumber(const Node* a, const Node* b)
{
    return a->internalNodeNumber < b->internalNodeNumber;
}

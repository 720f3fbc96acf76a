/*
 * Passes each request to the node, which remembers the last target.
 */
#include "transition/NBPStateUpOrderer.h"

#include "transition/NodeNBTransitioner.h"

NBPStateUpOrderer::NBPStateUpOrderer(NodeNBTransitioner* node)
    : m_node(node)
{
}

NBPState* NBPStateUpOrderer::next()
{
    return m_node->nextUp();
}

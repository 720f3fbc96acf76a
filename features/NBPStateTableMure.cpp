/*
 * Reads one Mure state per index the filter keeps and later writes them back in that same order,
 * stopping at the first failure.
 */
#include "features/NBPStateTableMure.h"

#include "features/NBPStateMure.h"
#include "features/NBPStateTableFilter.h"

NBPStateTableMure::NBPStateTableMure(SystemAccessor* accessor, const Node* node, int mode)
    : m_accessor(accessor), m_node(node), m_mode(mode)
{
    for (uint8_t index : NBPStateTableFilter::indexes(accessor, node, mode))
        push_back(new NBPStateMure(accessor, index, node));
}

bool NBPStateTableMure::apply()
{
    return applyEach<NBPStateMure>(m_accessor);
}

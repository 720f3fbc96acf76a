/*
 * Fills a table by reading one state for each index the filter keeps, in ascending order, which is
 * also the order apply() writes them in.
 */
#include "features/NBPStateTableCadi.h"

#include "features/NBPStateCadi.h"
#include "features/NBPStateTableFilter.h"

NBPStateTableCadi::NBPStateTableCadi(SystemAccessor* accessor, const Node* node, int mode)
    : m_accessor(accessor), m_node(node), m_mode(mode)
{
    for (uint8_t index : NBPStateTableFilter::indexes(accessor, node, mode))
        push_back(new NBPStateCadi(accessor, index, node));
}

bool NBPStateTableCadi::apply()
{
    return applyEach<NBPStateCadi>(m_accessor);
}

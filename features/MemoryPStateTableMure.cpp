/*
 * Reads both states on construction, so a state's position in the table equals its index.
 */
#include "features/MemoryPStateTableMure.h"

#include "features/MemoryPStateMure.h"

MemoryPStateTableMure::MemoryPStateTableMure(SystemAccessor* accessor)
    : m_accessor(accessor)
{
    push_back(new MemoryPStateMure(accessor, 0));
    push_back(new MemoryPStateMure(accessor, 1));
}

#include "transition/MemoryPStateOrder.h"

#include "features/MemoryPState.h"

MemoryPStateOrder::MemoryPStateOrder(int mode)
    : m_mode(mode)
{
}

bool MemoryPStateOrder::operator()(const MemoryPState* a, const MemoryPState* b) const
{
    return m_mode == 0 && a->frequency() > b->frequency();
}

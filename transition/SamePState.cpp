#include "transition/SamePState.h"

#include "pstates/CorePState.h"
#include "transition/PStateOrder.h"

SamePState::SamePState(const PState* reference)
    : m_reference(reference)
{
}

bool SamePState::operator()(const PState* other) const
{
    return same(m_reference, other);
}

bool SamePState::same(const PState* a, const PState* b)
{
    if (!a || !b)
        return false;
    // Mode 0 orders by all four keys, so equivalence under it is exactly sameness.
    PStateOrder order(0);
    return !order(a, b) && !order(b, a);
}

#include "transition/NBPStateOrder.h"

#include "features/NBPState.h"
#include "transition/PStateOrder.h"

NBPStateOrder::NBPStateOrder(int mode)
    : m_mode(mode)
{
}

bool NBPStateOrder::operator()(const NBPState* a, const NBPState* b) const
{
    if (m_mode != 0)
        return false;
    if (a->frequency() != b->frequency())
        return a->frequency() > b->frequency();
    return PStateOrder::voltageKey(a->voltage()) > PStateOrder::voltageKey(b->voltage());
}

/*
 * These comparisons call the virtual == and < on the left operand, so that operand's class decides
 * how they turn out.
 */
#include "pstates/PState.h"

PState::~PState() = default;

bool PState::operator!=(const PState& other) const
{
    return !(*this == other);
}

bool PState::operator<=(const PState& other) const
{
    return *this < other || *this == other;
}

bool PState::operator>(const PState& other) const
{
    return !(*this == other) && !(*this < other);
}

bool PState::operator>=(const PState& other) const
{
    return !(*this < other);
}

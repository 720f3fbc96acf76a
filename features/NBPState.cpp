/*
 * Deletes the states a list owns and orders states by frequency, with voltage deciding only
 * between equal frequencies.
 */
#include "features/NBPState.h"

NBPState::NBPStateList::~NBPStateList()
{
    for (NBPState* pstate : *this)
        delete pstate;
}

bool NBPState::slowerThan(const NBPState& other) const
{
    if (frequency() != other.frequency())
        return frequency() < other.frequency();
    return other.voltage() > voltage();
}

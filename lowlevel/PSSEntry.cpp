/*
 * Compares two states field by field; one differing value among the six makes them unequal.
 */
#include "lowlevel/PSSEntry.h"

bool PSSEntry::operator==(const PSSEntry& other) const
{
    return CoreFrequency == other.CoreFrequency && Power == other.Power
        && TransitionLatency == other.TransitionLatency
        && BusMasterLatency == other.BusMasterLatency && Control == other.Control
        && Status == other.Status;
}

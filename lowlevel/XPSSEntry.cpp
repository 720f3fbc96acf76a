#include "lowlevel/XPSSEntry.h"

#include <cstddef>

// Bytes 34h 12h give 1234h; an empty buffer gives 0, and bytes past the eighth are ignored.
uint64_t XPSSEntry::littleEndianValue(const Buffer& buffer)
{
    uint64_t value = 0;
    const size_t count = buffer.size() < 8 ? buffer.size() : 8;
    for (size_t i = 0; i < count; ++i)
        value |= static_cast<uint64_t>(buffer[i]) << (8 * i);
    return value;
}

// Buffers compare byte for byte, so {1} and {1, 0} differ although both read as 1.
bool XPSSEntry::operator==(const XPSSEntry& other) const
{
    return CoreFrequency == other.CoreFrequency && Power == other.Power
        && TransitionLatency == other.TransitionLatency
        && BusMasterLatency == other.BusMasterLatency && Control == other.Control
        && Status == other.Status && ControlMask == other.ControlMask
        && StatusMask == other.StatusMask;
}

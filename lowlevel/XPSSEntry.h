#ifndef VANTREL_LOWLEVEL_XPSSENTRY_H
#define VANTREL_LOWLEVEL_XPSSENTRY_H

#include <cstdint>
#include <vector>

// One state of a firmware XPSS package: four integers, then the control and status values
// and their masks as byte buffers exactly as the firmware declared them (any size, often 8).
// Copies are deep: every buffer is an owned vector.
struct XPSSEntry
{
    typedef std::vector<unsigned char> Buffer;

    uint32_t CoreFrequency = 0;      // MHz
    uint32_t Power = 0;              // mW
    uint32_t TransitionLatency = 0;  // microseconds
    uint32_t BusMasterLatency = 0;   // microseconds
    Buffer Control;
    Buffer Status;
    Buffer ControlMask;
    Buffer StatusMask;

    // The first (up to) eight bytes of a buffer read as a little-endian number.
    static uint64_t littleEndianValue(const Buffer& buffer);

    bool operator==(const XPSSEntry& other) const;
    bool operator!=(const XPSSEntry& other) const { return !(*this == other); }
};

#endif

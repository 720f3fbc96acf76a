#ifndef VANTREL_LOWLEVEL_PSSENTRY_H
#define VANTREL_LOWLEVEL_PSSENTRY_H

#include <cstdint>

// One state of a firmware _PSS package, in the package's element order.
struct PSSEntry
{
    uint32_t CoreFrequency = 0;      // MHz
    uint32_t Power = 0;              // mW
    uint32_t TransitionLatency = 0;  // microseconds
    uint32_t BusMasterLatency = 0;   // microseconds
    uint32_t Control = 0;
    uint32_t Status = 0;

    bool operator==(const PSSEntry& other) const;
    bool operator!=(const PSSEntry& other) const { return !(*this == other); }
};

#endif

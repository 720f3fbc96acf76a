#ifndef VANTREL_LOWLEVEL_PSS_H
#define VANTREL_LOWLEVEL_PSS_H

#include "lowlevel/PSSEntry.h"

#include <vector>

class CPU;

// The firmware's _PSS states of each processor.
class PSS
{
public:
    virtual ~PSS();

    // Replaces `entries` with the states of the CPU's operating-system processor index and
    // returns 0, or returns -1 and leaves `entries` alone when the firmware has no object
    // for that index. An object without states comes back as an empty list with 0.
    virtual int get(const CPU* cpu, std::vector<PSSEntry>& entries) const = 0;
};

#endif

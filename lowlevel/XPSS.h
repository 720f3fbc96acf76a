#ifndef VANTREL_LOWLEVEL_XPSS_H
#define VANTREL_LOWLEVEL_XPSS_H

#include "lowlevel/XPSSEntry.h"

#include <vector>

class CPU;

// The firmware's XPSS states of each processor.
class XPSS
{
public:
    virtual ~XPSS();

    // As PSS::get: 0 and a deep copy of the states, or -1 with `entries` untouched.
    virtual int get(const CPU* cpu, std::vector<XPSSEntry>& entries) const = 0;
};

#endif

#ifndef VANTREL_PSTATES_COREPSTATEREADERROR_H
#define VANTREL_PSTATES_COREPSTATEREADERROR_H

#include "pstates/CorePStateError.h"

// A core P-state whose register (P-state MSR or fused register) could not be read. Unlike a
// disabled or malformed P-state it says nothing about the register, so a table read from the
// registers that lacks it does not show what the hardware holds.
class CorePStateReadError : public CorePStateError
{
public:
    explicit CorePStateReadError(const std::string& message);
};

#endif

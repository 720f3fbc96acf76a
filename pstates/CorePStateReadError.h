#ifndef VANTREL_PSTATES_COREPSTATEREADERROR_H
#define VANTREL_PSTATES_COREPSTATEREADERROR_H

#include "pstates/CorePStateError.h"

#include <cstdint>
#include <string>

// A core P-state whose register (P-state MSR or fused register) could not be read. Unlike a
// disabled or malformed P-state it says nothing about the register: a table read from the
// registers that lacks it does not show what the hardware holds, and a save to other CPUs must
// not take the missing row for one the user deleted.
class CorePStateReadError : public CorePStateError
{
public:
    // msr is the P-state MSR whose read failed; 0 for a fused register.
    explicit CorePStateReadError(const std::string& message, uint32_t msr = 0);

    uint32_t msr() const { return m_msr; }

private:
    uint32_t m_msr;
};

#endif

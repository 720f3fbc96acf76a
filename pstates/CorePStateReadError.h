#ifndef VANTREL_PSTATES_COREPSTATEREADERROR_H
#define VANTREL_PSTATES_COREPSTATEREADERROR_H

#include "pstates/CorePStateError.h"

#include <cstdint>

// A P-state register that could not be read. The P-state is left out of its table as any
// other that cannot be built, but its register is no disabled one: the table remembers it, so
// that a save to other CPUs does not take the missing row for one the user deleted.
class CorePStateReadError : public CorePStateError
{
public:
    explicit CorePStateReadError(uint32_t msr);

    // The MSR whose read failed.
    uint32_t msr() const { return m_msr; }

private:
    uint32_t m_msr;
};

#endif

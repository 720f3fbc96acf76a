#ifndef VANTREL_PSTATES_COREPSTATEERROR_H
#define VANTREL_PSTATES_COREPSTATEERROR_H

#include "pstates/PStateError.h"

// A core P-state or table that cannot be built from the given source (a disabled
// P-state, a malformed firmware entry, an unknown source). The table constructors catch
// it and leave that one P-state out.
class CorePStateError : public PStateError
{
public:
    explicit CorePStateError(const std::string& message);
};

#endif

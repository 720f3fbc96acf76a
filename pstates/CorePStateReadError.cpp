#include "pstates/CorePStateReadError.h"

CorePStateReadError::CorePStateReadError(const std::string& message)
    : CorePStateError(message)
{
}

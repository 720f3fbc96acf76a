/*
 * Only passes the message on to PStateError and adds no state of its own.
 */
#include "pstates/CorePStateError.h"

CorePStateError::CorePStateError(const std::string& message)
    : PStateError(message)
{
}

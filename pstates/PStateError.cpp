/*
 * The constructor hands its text to std::runtime_error, which stores it.
 */
#include "pstates/PStateError.h"

PStateError::PStateError(const std::string& message)
    : std::runtime_error(message)
{
}

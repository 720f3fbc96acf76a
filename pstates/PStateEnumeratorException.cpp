/*
 * Passes the message to std::runtime_error, so what() returns it.
 */
#include "pstates/PStateEnumeratorException.h"

PStateEnumeratorException::PStateEnumeratorException(const std::string& message)
    : std::runtime_error(message)
{
}

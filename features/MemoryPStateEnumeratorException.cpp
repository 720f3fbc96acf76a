/*
 * Hands the message to std::runtime_error, so what() returns it.
 */
#include "features/MemoryPStateEnumeratorException.h"

MemoryPStateEnumeratorException::MemoryPStateEnumeratorException(const std::string& message)
    : std::runtime_error(message)
{
}

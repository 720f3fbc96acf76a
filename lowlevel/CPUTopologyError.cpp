/*
 * Hands the message to std::runtime_error, whose what() returns the same text.
 */
#include "lowlevel/CPUTopologyError.h"

CPUTopologyError::CPUTopologyError(const std::string& message)
    : std::runtime_error(message)
{
}

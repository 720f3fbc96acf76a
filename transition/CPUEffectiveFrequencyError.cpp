/*
 * Passes the message to std::runtime_error, so that what() returns it.
 */
#include "transition/CPUEffectiveFrequencyError.h"

CPUEffectiveFrequencyError::CPUEffectiveFrequencyError(const std::string& message)
    : std::runtime_error(message)
{
}

/*
 * Hands the text to std::runtime_error, whose what() returns it to the catcher.
 */
#include "transition/TransitionLogsException.h"

TransitionLogsException::TransitionLogsException(const std::string& message)
    : std::runtime_error(message)
{
}

/*
 * Passes the message to std::runtime_error, which keeps its own copy for what().
 */
#include "transition/SystemTransitionerException.h"

SystemTransitionerException::SystemTransitionerException(const std::string& message)
    : std::runtime_error(message)
{
}

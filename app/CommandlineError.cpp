/*
 * Passes the text to std::runtime_error, so what() returns it.
 */
#include "app/CommandlineError.h"

CommandlineError::CommandlineError(const std::string& message) : std::runtime_error(message)
{
}

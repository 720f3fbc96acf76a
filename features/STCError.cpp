/*
 * Hands the message to std::runtime_error, whose what() returns it.
 */
#include "features/STCError.h"

STCError::STCError(const std::string& message) : std::runtime_error(message)
{
}

/*
 * Forwards the text to std::runtime_error, so what() reports it.
 */
#include "features/TemperatureError.h"

TemperatureError::TemperatureError(const std::string& message) : std::runtime_error(message)
{
}

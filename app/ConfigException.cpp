#include "app/ConfigException.h"

ConfigException::ConfigException(const std::string& message)
    : std::runtime_error(message)
{
}

#include "app/ConfigException.h"

ConfigException::ConfigException(const std::string& message, const std::string& key)
    : std::runtime_error(message), key_(key)
{
}

#pragma once

#include <stdexcept>
#include <string>

// Misuse of the configuration tree and refused configuration content; what() is the
// text shown to the user.
class ConfigException : public std::runtime_error
{
public:
    explicit ConfigException(const std::string& message);
};

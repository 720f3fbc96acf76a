#pragma once

#include <stdexcept>
#include <string>

// Misuse of the configuration tree and refused configuration content; what() is the
// text shown to the user.
class ConfigException : public std::runtime_error
{
public:
    explicit ConfigException(const std::string& message, const std::string& key = std::string());

    // The refusal of a loaded value wider than its register field, which holds 0..maximum:
    // the text names the key (its path), the value and what the field can hold.
    static ConfigException tooWide(const std::string& path, unsigned long long value, unsigned long long maximum);

    // The key whose value a read found missing; empty for every other failure.
    const std::string& key() const { return key_; }

private:
    std::string key_;
};

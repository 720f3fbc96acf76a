/*
 * Words the refusal of a configuration value too wide for its field.
 */
#include "app/ConfigException.h"

ConfigException::ConfigException(const std::string& message, const std::string& key)
    : std::runtime_error(message), key_(key)
{
}

ConfigException ConfigException::tooWide(const std::string& path, unsigned long long value, unsigned long long maximum)
{
    std::string holds = "0 to " + std::to_string(maximum);
    // A whole field of bits is said by its width too.
    if ((maximum & (maximum + 1)) == 0) {
        // All ones from bit 0 share no bit with their successor: 63 & 64 is 0, and six shifts give
        // "0 to 63 (6 bits)"; 5 & 6 is 4, so no width is added.
        unsigned bits = 0;
        for (unsigned long long rest = maximum; rest != 0; rest >>= 1)
            ++bits;
        holds += " (" + std::to_string(bits) + (bits == 1 ? " bit)" : " bits)");
    }
    return ConfigException(path + " = " + std::to_string(value) + " is wider than its register field, which holds "
                           + holds + ".");
}

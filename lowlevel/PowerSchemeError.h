/*
 * Reports power scheme failures, and can also be caught as std::runtime_error.
 */
#ifndef LOWLEVEL_POWERSCHEMEERROR_H
#define LOWLEVEL_POWERSCHEMEERROR_H

#include <stdexcept>
#include <string>

class PowerSchemeError : public std::runtime_error
{
public:
    explicit PowerSchemeError(const std::string& message) : std::runtime_error(message) {}
};

#endif

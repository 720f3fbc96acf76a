#ifndef VANTREL_FEATURES_TEMPERATUREERROR_H
#define VANTREL_FEATURES_TEMPERATUREERROR_H

#include <stdexcept>
#include <string>

// An argument the reported-temperature view refuses.
class TemperatureError : public std::runtime_error
{
public:
    explicit TemperatureError(const std::string& message);
};

#endif

#ifndef VANTREL_FEATURES_TEMPERATURE_H
#define VANTREL_FEATURES_TEMPERATURE_H

#include <cstdint>

// The reported temperature of one node (D18F3xA4) and its Tj select field. A view: every
// call reads the register afresh. Made per request by the family's factory; the caller owns it.
class Temperature
{
public:
    virtual ~Temperature();

    // Writes the Tj select (0 to 3); anything else throws TemperatureError before any access.
    virtual void currentTemperatureSelect(int tj) = 0;
    virtual unsigned int currentTemperatureSelect() const = 0;
    // Degrees Celsius.
    virtual double currentTemperature() const = 0;
    // The same, and whether the read succeeded: false, with the value of a register that reads
    // 0, when it failed.
    virtual bool readCurrentTemperature(double& degrees) const = 0;
    virtual uint32_t rawRegister() const = 0;
};

#endif

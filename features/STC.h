#ifndef VANTREL_FEATURES_STC_H
#define VANTREL_FEATURES_STC_H

#include <cstdint>

// Software thermal control of one node (D18F3x68) as typed values. A view: every getter
// reads the register afresh, every setter does one read-modify-write of the whole register
// and clamps its argument. A feature the family does not model throws STCError before any
// access. Made per request by the family's factory; the caller owns it.
class STC
{
public:
    virtual ~STC();

    virtual uint8_t pstateLimit() const = 0;
    virtual void setPStateLimit(uint8_t pstate) = 0;
    virtual uint8_t hysteresisLimit() const = 0;
    virtual void setHysteresisLimit(uint8_t limit) = 0;
    virtual double temperatureLimit() const = 0;
    virtual void setTemperatureLimit(double degrees) = 0;
    // As pstateLimit() and temperatureLimit(), and whether the read succeeded: false, with the
    // value of a register that reads 0, when it failed.
    virtual bool readPStateLimit(uint8_t& pstate) const = 0;
    virtual bool readTemperatureLimit(double& degrees) const = 0;
    virtual bool temperatureLowStatus() const = 0;
    virtual void setTemperatureLowStatus(bool on) = 0;
    virtual bool temperatureHighStatus() const = 0;
    virtual void setTemperatureHighStatus(bool on) = 0;
    virtual bool throttleEnable() const = 0;
    virtual void setThrottleEnable(bool on) = 0;
    virtual bool pstateLimitEnable() const = 0;
    virtual void setPStateLimitEnable(bool on) = 0;
    virtual bool enableAPICInterruptOnTemperatureLower() const = 0;
    virtual void setEnableAPICInterruptOnTemperatureLower(bool on) = 0;
    virtual bool enableAPICInterruptOnTemperatureHigher() const = 0;
    virtual void setEnableAPICInterruptOnTemperatureHigher(bool on) = 0;
    virtual bool enableSpecialBusCyclesOnTemperatureLower() const = 0;
    virtual void setEnableSpecialBusCyclesOnTemperatureLower(bool on) = 0;
    virtual bool enableSpecialBusCyclesOnTemperatureHigher() const = 0;
    virtual void setEnableSpecialBusCyclesOnTemperatureHigher(bool on) = 0;
    virtual bool slewSel() const = 0;
    virtual void setSlewSel(bool on) = 0;
    virtual uint32_t rawRegister() const = 0;
};

#endif

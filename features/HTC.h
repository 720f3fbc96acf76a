#ifndef VANTREL_FEATURES_HTC_H
#define VANTREL_FEATURES_HTC_H

#include "features/HTCRegisterDescriptor.h"

#include <cstdint>

// Hardware thermal control of one node (D18F3x64) as typed values. A view: every getter
// reads the register afresh, every setter does one read-modify-write of the whole register
// and clamps its argument. Made per request by the family's factory; the caller owns it.
class HTC
{
public:
    virtual ~HTC();

    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isActive() const = 0;
    virtual double temperatureLimit() const = 0;
    virtual void setTemperatureLimit(double degrees) = 0;
    virtual double hysteresis() const = 0;
    virtual void setHysteresis(double degrees) = 0;
    virtual bool flag6() const = 0;
    virtual void setFlag6(bool on) = 0;
    virtual bool flag7() const = 0;
    virtual void setFlag7(bool on) = 0;
    virtual bool slewSel() const = 0;
    virtual void setSlewSel(bool on) = 0;
    virtual uint8_t pstateLimit() const = 0;
    virtual void setPStateLimit(uint8_t pstate) = 0;
    // As temperatureLimit() and pstateLimit(), and whether the read succeeded: false, with the
    // value of a register that reads 0, when it failed.
    virtual bool readTemperatureLimit(double& degrees) const = 0;
    virtual bool readPStateLimit(uint8_t& pstate) const = 0;
    virtual HTCRegisterDescriptor registerDescriptor(uint8_t value) const = 0;
    virtual uint32_t rawRegister() const = 0;
};

#endif

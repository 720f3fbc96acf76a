/*
 * Turns the bits of D18F3x64 into typed values and back. Getters go through field() or bit(),
 * which read the register on each call; setters go through setField() or setBit(), which change
 * one part inside a single modify(). ThermalRegister converts degrees to and from field values. No
 * register value is cached, so two getters called in a row may see different hardware states.
 */
#include "features/HTC_Common.h"

#include "features/ThermalRegister.h"
#include "pstates/Register.h"

#include <algorithm>

HTC_Common::HTC_Common(const PCI* pci, const Node* node, uint8_t pstateLimitCeiling)
    : node(node), pci(pci), m_ceiling(pstateLimitCeiling)
{
}

uint32_t HTC_Common::rawRegister() const
{
    return ThermalRegister(pci, node, D18F3x64).read();
}

// The outcome of the read goes to ok when the caller passes one; with the default null it is not
// reported.
unsigned int HTC_Common::field(unsigned int shift, unsigned int mask, bool* ok) const
{
    Register<unsigned int> reg;
    *reg.data() = ThermalRegister(pci, node, D18F3x64).read(ok);
    return reg.getField(shift, mask);
}

bool HTC_Common::bit(unsigned int number) const
{
    Register<unsigned int> reg;
    *reg.data() = rawRegister();
    return reg.getBit(number);
}

void HTC_Common::setField(unsigned int shift, unsigned int mask, unsigned int value)
{
    Register<unsigned int> reg;
    // The callback changes only the chosen field, so the other bits go back as modify() supplied
    // them.
    ThermalRegister(pci, node, D18F3x64).modify(
        reg, [&](Register<unsigned int>& r) { r.setField(shift, mask, value); });
}

void HTC_Common::setBit(unsigned int number, bool on)
{
    Register<unsigned int> reg;
    ThermalRegister(pci, node, D18F3x64).modify(reg, [&](Register<unsigned int>& r) { r.setBit(number, on); });
}

bool HTC_Common::isEnabled() const { return bit(ENABLED_BIT); }
void HTC_Common::setEnabled(bool enabled) { setBit(ENABLED_BIT, enabled); }
bool HTC_Common::isActive() const { return bit(ACTIVE_BIT); }
bool HTC_Common::flag6() const { return bit(FLAG6_BIT); }
void HTC_Common::setFlag6(bool on) { setBit(FLAG6_BIT, on); }
bool HTC_Common::flag7() const { return bit(FLAG7_BIT); }
void HTC_Common::setFlag7(bool on) { setBit(FLAG7_BIT, on); }
bool HTC_Common::slewSel() const { return bit(SLEW_SEL_BIT); }
void HTC_Common::setSlewSel(bool on) { setBit(SLEW_SEL_BIT, on); }

double HTC_Common::temperatureLimit() const
{
    double degrees = 0.0;
    // The outcome is dropped here; callers that must tell a failed read from a real value use
    // readTemperatureLimit.
    readTemperatureLimit(degrees);
    return degrees;
}

bool HTC_Common::readTemperatureLimit(double& degrees) const
{
    bool ok = false;
    // The field is decoded even after a failed read, so degrees is set in either case.
    degrees = ThermalRegister::decodeTemperatureLimit(field(LIMIT_SHIFT, LIMIT_MASK, &ok));
    return ok;
}

void HTC_Common::setTemperatureLimit(double degrees)
{
    setField(LIMIT_SHIFT, LIMIT_MASK, ThermalRegister::encodeTemperatureLimit(degrees));
}

double HTC_Common::hysteresis() const
{
    return ThermalRegister::decodeHysteresis(field(HYSTERESIS_SHIFT, HYSTERESIS_MASK));
}

void HTC_Common::setHysteresis(double degrees)
{
    setField(HYSTERESIS_SHIFT, HYSTERESIS_MASK, ThermalRegister::encodeHysteresis(degrees));
}

uint8_t HTC_Common::pstateLimit() const
{
    uint8_t pstate = 0;
    readPStateLimit(pstate);
    return pstate;
}

bool HTC_Common::readPStateLimit(uint8_t& pstate) const
{
    bool ok = false;
    // Example: a register value of 0x30000000 gives P-state limit 3. The three-bit mask makes the
    // narrowing cast lossless.
    pstate = static_cast<uint8_t>(field(PSTATE_LIMIT_SHIFT, PSTATE_LIMIT_MASK, &ok));
    return ok;
}

void HTC_Common::setPStateLimit(uint8_t pstate)
{
    // Clamped before the field is masked: with a ceiling of 7, a request of 9 stores 7, where the
    // mask alone would leave 1.
    setField(PSTATE_LIMIT_SHIFT, PSTATE_LIMIT_MASK, std::min(pstate, m_ceiling));
}

HTCRegisterDescriptor HTC_Common::registerDescriptor(uint8_t value) const
{
    // Built from the argument alone; value is neither clamped nor written to the register.
    return HTCRegisterDescriptor(DESCRIPTOR_KIND, value, 0, 0);
}

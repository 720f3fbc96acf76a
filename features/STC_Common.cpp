/*
 * Maps typed thermal control values to bits of D18F3x68. Getters go through field() or bit(),
 * which read the whole register and pick out their part; setters go through setField(), setBit()
 * or setStatus(), which give ThermalRegister::modify() a change to apply. No register value is
 * kept between calls. The constructor's coverage, ceiling and enable bit carry the family
 * differences, and requireModelled() runs before the register is touched wherever a family may
 * lack the feature.
 */
#include "features/STC_Common.h"

#include "features/STCError.h"
#include "features/ThermalRegister.h"
#include "pstates/Register.h"

#include <algorithm>

namespace {

// The getter and setter of a feature share one text, except that Taly's throttle setter has its
// own.
const char* const HYSTERESIS_LIMIT_UNSUPPORTED = "StcHysteresisLimit feature is not supported.";
const char* const TEMPERATURE_LIMIT_UNSUPPORTED = "StcTemperatureLimit feature is not supported.";
const char* const LOW_STATUS_UNSUPPORTED = "StcTemperatureLowStatus feature is not supported.";
const char* const HIGH_STATUS_UNSUPPORTED = "StcTemperatureHighStatus feature is not supported.";
const char* const THROTTLE_UNSUPPORTED = "StcThrottleEnable feature is not supported.";
const char* const TALY_THROTTLE_UNSUPPORTED = "StcThrottEn is not supported.";
const char* const APIC_LOWER_UNSUPPORTED =
    "StcEnableAPICInterruptOnTemperatureLower feature is not supported.";
const char* const APIC_HIGHER_UNSUPPORTED =
    "StcEnableAPICInterruptOnTemperatureHigher feature is not supported.";
const char* const BUS_CYCLES_LOWER_UNSUPPORTED =
    "StcEnableSpecialBusCyclesOnTemperatureLower feature is not supported.";
const char* const BUS_CYCLES_HIGHER_UNSUPPORTED =
    "StcEnableSpecialBusCyclesOnTemperatureHigher feature is not supported.";
const char* const SLEW_SEL_UNSUPPORTED = "StcSlewSel feature is not supported.";

} // namespace

STC_Common::STC_Common(const PCI* pci, const Node* node, Coverage coverage,
                       uint8_t pstateLimitCeiling, unsigned int pstateLimitEnableBit)
    : pci(pci), node(node), m_coverage(coverage), m_ceiling(pstateLimitCeiling),
      m_limitEnableBit(pstateLimitEnableBit)
{
}

// Returned by pointer because an override may supply a subclass whose setField() and setBit() also
// change other bits, as Vesk's does.
std::unique_ptr<Register<unsigned int>> STC_Common::fieldRegister() const
{
    return std::unique_ptr<Register<unsigned int>>(new Register<unsigned int>);
}

void STC_Common::requireModelled(const char* message) const
{
    // Taly passes this test, which is why the throttle methods check for EverythingButThrottle
    // themselves.
    if (m_coverage == PStateLimitOnly)
        throw STCError(message);
}

uint32_t STC_Common::rawRegister() const
{
    return ThermalRegister(pci, node, D18F3x68).read();
}

unsigned int STC_Common::field(unsigned int shift, unsigned int mask, bool* ok) const
{
    Register<unsigned int> reg;
    *reg.data() = ThermalRegister(pci, node, D18F3x68).read(ok);
    // Masks are given unshifted: shift 28 with mask 0x7 selects bits 28 to 30, so 0x30000000
    // yields 3.
    return reg.getField(shift, mask);
}

bool STC_Common::bit(unsigned int number) const
{
    Register<unsigned int> reg;
    *reg.data() = rawRegister();
    return reg.getBit(number);
}

void STC_Common::setField(unsigned int shift, unsigned int mask, unsigned int value)
{
    std::unique_ptr<Register<unsigned int>> reg = fieldRegister();
    // The call on r is virtual, so a Vesk view zeroes both status bits within the same change,
    // before the value is written back.
    ThermalRegister(pci, node, D18F3x68).modify(
        *reg, [&](Register<unsigned int>& r) { r.setField(shift, mask, value); });
}

void STC_Common::setBit(unsigned int number, bool on)
{
    std::unique_ptr<Register<unsigned int>> reg = fieldRegister();
    ThermalRegister(pci, node, D18F3x68).modify(*reg, [&](Register<unsigned int>& r) { r.setBit(number, on); });
}

// Writing 1 to a status bit clears it: true clears this status and leaves the other one
// pending; false writes 0 to both and so clears neither.
void STC_Common::setStatus(unsigned int statusBit, unsigned int otherStatusBit, bool on)
{
    // A plain register value, not fieldRegister(): Vesk's version would zero the status bit again
    // right after it is set, and the status could not be cleared.
    Register<unsigned int> reg;
    ThermalRegister(pci, node, D18F3x68).modify(reg, [&](Register<unsigned int>& r) {
        r.setBit(statusBit, on);
        // A pending status reads as 1 and would be cleared by writing that 1 back. With both
        // pending (0xC0), clearing the low one writes 0x80 in these bits, and the high one stays.
        r.setBit(otherStatusBit, false);
    });
}

uint8_t STC_Common::pstateLimit() const
{
    uint8_t pstate = 0;
    // The success flag is dropped here; callers that must tell a failed read from a real limit of
    // 0 use readPStateLimit() directly.
    readPStateLimit(pstate);
    return pstate;
}

bool STC_Common::readPStateLimit(uint8_t& pstate) const
{
    bool ok = false;
    pstate = static_cast<uint8_t>(field(PSTATE_LIMIT_SHIFT, PSTATE_LIMIT_MASK, &ok));
    return ok;
}

void STC_Common::setPStateLimit(uint8_t pstate)
{
    // Clamped to the family's ceiling: on Vesk, where it is 4, a request for 6 is written as 4.
    setField(PSTATE_LIMIT_SHIFT, PSTATE_LIMIT_MASK, std::min(pstate, m_ceiling));
}

uint8_t STC_Common::hysteresisLimit() const
{
    requireModelled(HYSTERESIS_LIMIT_UNSUPPORTED);
    return static_cast<uint8_t>(field(HYSTERESIS_SHIFT, HYSTERESIS_MASK));
}

void STC_Common::setHysteresisLimit(uint8_t limit)
{
    requireModelled(HYSTERESIS_LIMIT_UNSUPPORTED);
    // Clamping comes before the 4-bit mask, so 20 is stored as 15 and not cut to 4.
    setField(HYSTERESIS_SHIFT, HYSTERESIS_MASK, std::min(limit, HYSTERESIS_TOP));
}

double STC_Common::temperatureLimit() const
{
    double degrees = 0.0;
    // The coverage check is made in there, so its STCError passes through this getter.
    readTemperatureLimit(degrees);
    return degrees;
}

bool STC_Common::readTemperatureLimit(double& degrees) const
{
    requireModelled(TEMPERATURE_LIMIT_UNSUPPORTED);
    bool ok = false;
    // Only the 7-bit code is handled here; the scale belongs to ThermalRegister, which also
    // encodes for setTemperatureLimit().
    degrees = ThermalRegister::decodeTemperatureLimit(field(LIMIT_SHIFT, LIMIT_MASK, &ok));
    return ok;
}

void STC_Common::setTemperatureLimit(double degrees)
{
    requireModelled(TEMPERATURE_LIMIT_UNSUPPORTED);
    setField(LIMIT_SHIFT, LIMIT_MASK, ThermalRegister::encodeTemperatureLimit(degrees));
}

bool STC_Common::temperatureLowStatus() const
{
    requireModelled(LOW_STATUS_UNSUPPORTED);
    return bit(LOW_STATUS_BIT);
}

void STC_Common::setTemperatureLowStatus(bool on)
{
    requireModelled(LOW_STATUS_UNSUPPORTED);
    setStatus(LOW_STATUS_BIT, HIGH_STATUS_BIT, on);
}

bool STC_Common::temperatureHighStatus() const
{
    requireModelled(HIGH_STATUS_UNSUPPORTED);
    return bit(HIGH_STATUS_BIT);
}

void STC_Common::setTemperatureHighStatus(bool on)
{
    requireModelled(HIGH_STATUS_UNSUPPORTED);
    setStatus(HIGH_STATUS_BIT, LOW_STATUS_BIT, on);
}

// Taly has no throttle enable: its getter quietly answers false.
bool STC_Common::throttleEnable() const
{
    requireModelled(THROTTLE_UNSUPPORTED);
    // Without this test a Taly view would report bit 4 as if it were a throttle enable.
    if (m_coverage == EverythingButThrottle)
        return false;
    return bit(THROTTLE_ENABLE_BIT);
}

void STC_Common::setThrottleEnable(bool on)
{
    requireModelled(THROTTLE_UNSUPPORTED);
    // Unlike the getter, the setter throws, so the caller learns that the request has no effect.
    if (m_coverage == EverythingButThrottle)
        throw STCError(TALY_THROTTLE_UNSUPPORTED);
    setBit(THROTTLE_ENABLE_BIT, on);
}

bool STC_Common::pstateLimitEnable() const
{
    // The bit is 8 on Sorn and 5 on Cadi, Vesk and Taly. No coverage check is needed, as every
    // coverage includes this enable.
    return bit(m_limitEnableBit);
}

void STC_Common::setPStateLimitEnable(bool on)
{
    setBit(m_limitEnableBit, on);
}

bool STC_Common::enableAPICInterruptOnTemperatureLower() const
{
    requireModelled(APIC_LOWER_UNSUPPORTED);
    // In each pair the bit for the lower temperature sits just above the one for the higher: 3 and
    // 2 here, 1 and 0 for the bus cycles, 7 and 6 for the statuses.
    return bit(APIC_INTERRUPT_LOWER_BIT);
}

void STC_Common::setEnableAPICInterruptOnTemperatureLower(bool on)
{
    requireModelled(APIC_LOWER_UNSUPPORTED);
    setBit(APIC_INTERRUPT_LOWER_BIT, on);
}

bool STC_Common::enableAPICInterruptOnTemperatureHigher() const
{
    requireModelled(APIC_HIGHER_UNSUPPORTED);
    return bit(APIC_INTERRUPT_HIGHER_BIT);
}

void STC_Common::setEnableAPICInterruptOnTemperatureHigher(bool on)
{
    requireModelled(APIC_HIGHER_UNSUPPORTED);
    setBit(APIC_INTERRUPT_HIGHER_BIT, on);
}

bool STC_Common::enableSpecialBusCyclesOnTemperatureLower() const
{
    requireModelled(BUS_CYCLES_LOWER_UNSUPPORTED);
    return bit(SPECIAL_BUS_CYCLES_LOWER_BIT);
}

void STC_Common::setEnableSpecialBusCyclesOnTemperatureLower(bool on)
{
    requireModelled(BUS_CYCLES_LOWER_UNSUPPORTED);
    setBit(SPECIAL_BUS_CYCLES_LOWER_BIT, on);
}

bool STC_Common::enableSpecialBusCyclesOnTemperatureHigher() const
{
    requireModelled(BUS_CYCLES_HIGHER_UNSUPPORTED);
    return bit(SPECIAL_BUS_CYCLES_HIGHER_BIT);
}

void STC_Common::setEnableSpecialBusCyclesOnTemperatureHigher(bool on)
{
    requireModelled(BUS_CYCLES_HIGHER_UNSUPPORTED);
    setBit(SPECIAL_BUS_CYCLES_HIGHER_BIT, on);
}

bool STC_Common::slewSel() const
{
    requireModelled(SLEW_SEL_UNSUPPORTED);
    // Bit 23 lies directly above the temperature limit in bits 16 to 22, so LIMIT_MASK must stay 7
    // bits wide.
    return bit(SLEW_SEL_BIT);
}

void STC_Common::setSlewSel(bool on)
{
    requireModelled(SLEW_SEL_UNSUPPORTED);
    setBit(SLEW_SEL_BIT, on);
}

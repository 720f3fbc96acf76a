/*
 * Reads and changes the temperature fields of one node register. Every operation builds a
 * short-lived ThermalRegister, so nothing is cached and each call reaches for the hardware again.
 */
#include "features/Temperature_Common.h"

#include "features/TemperatureError.h"
#include "features/ThermalRegister.h"
#include "pstates/Register.h"

Temperature_Common::Temperature_Common(const PCI* pci, const Node* node, bool hasRangeFlag)
    : pci(pci), node(node), m_hasRangeFlag(hasRangeFlag)
{
}

uint32_t Temperature_Common::rawRegister() const
{
    return ThermalRegister(pci, node, D18F3xA4).read();
}

void Temperature_Common::currentTemperatureSelect(int tj)
{
    // Checked before any register access, so a refused value leaves the hardware untouched.
    if (tj < 0 || tj > TJ_SELECT_MAX)
        throw TemperatureError("currentTemperatureSelect :: Tj may only be between 0 and 3.");
    Register<unsigned int> reg;
    ThermalRegister(pci, node, D18F3xA4).modify(reg, [tj](Register<unsigned int>& r) {
        r.setField(TJ_SELECT_SHIFT, TJ_SELECT_MASK, static_cast<unsigned int>(tj));
    });
}

unsigned int Temperature_Common::currentTemperatureSelect() const
{
    Register<unsigned int> reg;
    *reg.data() = rawRegister();
    return reg.getField(TJ_SELECT_SHIFT, TJ_SELECT_MASK);
}

double Temperature_Common::currentTemperature() const
{
    double degrees = 0.0;
    // The success flag is dropped here: a failed read comes back as 0.0, and only
    // readCurrentTemperature can tell the two apart.
    readCurrentTemperature(degrees);
    return degrees;
}

bool Temperature_Common::readCurrentTemperature(double& degrees) const
{
    bool ok = false;
    Register<unsigned int> reg;
    *reg.data() = ThermalRegister(pci, node, D18F3xA4).read(&ok);
    degrees = DEGREES_PER_STEP * reg.getField(CURRENT_TEMPERATURE_SHIFT, CURRENT_TEMPERATURE_MASK);
    // A field of 400 gives 50.0 degrees, or 1.0 when the flag is honoured and set.
    if (m_hasRangeFlag && reg.getBit(RANGE_FLAG_BIT))
        degrees -= RANGE_FLAG_OFFSET;
    return ok;
}

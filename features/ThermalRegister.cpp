/*
 * Carries the thermal views' register traffic and converts degrees to and from register codes.
 * Reads and writes share one address rule and treat a null PCI or node as a failed access. The
 * conversions are static and touch no hardware.
 */
#include "features/ThermalRegister.h"

#include "app/LogStream.h"
#include "lowlevel/Node.h"
#include "lowlevel/PCI.h"
#include "pstates/Register.h"

#include <cmath>
#include <ostream>

namespace {

constexpr double LIMIT_BASE = 52.0;
constexpr double LIMIT_TOP = 115.5;
constexpr double DEGREES_PER_STEP = 0.5;
constexpr unsigned int LIMIT_CODE_MASK = 0x7Fu;
constexpr double HYSTERESIS_TOP = 7.5;
constexpr unsigned int HYSTERESIS_CODE_MASK = 0xFu;
constexpr uint8_t SEGMENT = 0;

} // namespace

ThermalRegister::ThermalRegister(const PCI* pci, const Node* node, uint16_t offset)
    : m_pci(pci), m_node(node), m_offset(offset)
{
}

uint8_t ThermalRegister::deviceOf(const Node* node)
{
    // Node id 2 gives device 0x1A.
    return static_cast<uint8_t>(FIRST_NODE_DEVICE + node->id);
}

// The views hold the shared accessor as const, as they never change which registers it
// reaches; its operations are not const only because they talk to the hardware.
PCI* ThermalRegister::accessor() const
{
    return const_cast<PCI*>(m_pci);
}

uint32_t ThermalRegister::read(bool* ok) const
{
    uint32_t value = 0;
    // The null checks come first because deviceOf dereferences the node.
    const bool read = m_pci && m_node
        && accessor()->read32(BUS, deviceOf(m_node), FUNCTION, static_cast<uint8_t>(m_offset), value);
    if (ok)
        *ok = read;
    return read ? value : 0;
}

uint32_t ThermalRegister::readExtended(bool* ok) const
{
    uint32_t value = 0;
    // The offset goes through whole here; the plain read keeps only its low byte, so 0x1A4 would
    // become 0xA4.
    const bool read = m_pci && m_node
        && accessor()->readExt32(SEGMENT, BUS, deviceOf(m_node), FUNCTION, m_offset, value);
    if (ok)
        *ok = read;
    return read ? value : 0;
}

void ThermalRegister::write(uint32_t value) const
{
    if (m_pci && m_node
        && accessor()->write32(BUS, deviceOf(m_node), FUNCTION, static_cast<uint8_t>(m_offset), value))
        return;
    // The stream is set back to decimal before the node id, which would otherwise print in hex; a
    // null node prints as -1.
    logWarn << L"Thermal register D18F3x" << std::hex << std::uppercase << m_offset
            << std::nouppercase << std::dec << L" of node "
            << (m_node ? m_node->id : -1) << L" was not written." << std::flush;
}

void ThermalRegister::modify(Register<unsigned int>& value,
                             const std::function<void(Register<unsigned int>&)>& change) const
{
    bool ok = false;
    *value.data() = read(&ok);
    // A failed read leaves 0 in value; writing that back would wipe the fields the change does not
    // set.
    if (!ok)
        return;
    change(value);
    write(*value.data());
}

unsigned int ThermalRegister::encodeTemperatureLimit(double degrees)
{
    if (degrees > LIMIT_TOP)
        degrees = LIMIT_TOP;
    // The negated comparison also catches NaN, which fails every comparison.
    if (!(degrees >= LIMIT_BASE))
        degrees = LIMIT_BASE;
    // The cast truncates: 70.3 gives 36.6, stored as 36, which decodes to 70.0. The top, 115.5,
    // gives 127 and just fills the mask.
    return static_cast<unsigned int>((degrees - LIMIT_BASE) / DEGREES_PER_STEP) & LIMIT_CODE_MASK;
}

double ThermalRegister::decodeTemperatureLimit(unsigned int code)
{
    return LIMIT_BASE + DEGREES_PER_STEP * code;
}

unsigned int ThermalRegister::encodeHysteresis(double degrees)
{
    if (degrees > HYSTERESIS_TOP)
        degrees = HYSTERESIS_TOP;
    if (!(degrees >= 0.0))
        degrees = 0.0;
    // Rounds down to a half degree: 3.9 becomes code 7, or 3.5 degrees. The top, 7.5, gives 15.
    return static_cast<unsigned int>(degrees / DEGREES_PER_STEP) & HYSTERESIS_CODE_MASK;
}

double ThermalRegister::decodeHysteresis(unsigned int code)
{
    return DEGREES_PER_STEP * code;
}

/*
 * Turns a link record into register reads on the PCI function that owns the link. Both public
 * queries work out an offset and share one private reader; their output is written only when that
 * read succeeds.
 */
#include "lowlevel/HTControl.h"

#include "lowlevel/HTDevice.h"
#include "lowlevel/PCI.h"

namespace {

constexpr uint8_t SLAVE_LINK_FREQUENCY = 0x0C;  // from the link's register base
constexpr uint8_t HOST_LINK_FREQUENCY = 0x08;   // from the capability
constexpr uint8_t LINK_FREQUENCY_EXTENSION = 0x1C;
constexpr unsigned FREQUENCY_CODE_SHIFT = 8;
constexpr uint32_t FREQUENCY_CODE_MASK = 0xF;
constexpr uint32_t FREQUENCY_EXTENSION_MASK = 0x1;

}  // namespace

HTControl::HTControl(PCI* pci)
    : m_pci(pci)
{
}

HTControl::~HTControl() = default;

bool HTControl::readLinkRegister(const HTLink& link, uint8_t offset, uint32_t& value) const
{
    if (!link.device)
        return false;
    value = 0;
    return m_pci->read32(link.device->bus, link.device->device, link.device->function, offset,
                         value);
}

bool HTControl::frequencyCode(const HTLink& link, uint32_t& code) const
{
    // For a slave capability at 40h, link 0 reads 4Ch and link 1, whose base is 44h, reads 50h; a
    // host capability at 40h reads 48h.
    const uint8_t offset = link.slave
        ? static_cast<uint8_t>(link.linkRegisterOffset + SLAVE_LINK_FREQUENCY)
        : static_cast<uint8_t>(link.capabilityOffset + HOST_LINK_FREQUENCY);
    uint32_t value = 0;
    if (!readLinkRegister(link, offset, value))
        return false;
    code = (value >> FREQUENCY_CODE_SHIFT) & FREQUENCY_CODE_MASK;
    return true;
}

bool HTControl::frequencyExtension(const HTLink& link, uint32_t& extension) const
{
    // Counted from the capability, not the link base, so both links of a slave capability give the
    // same bit.
    uint32_t value = 0;
    if (!readLinkRegister(link, static_cast<uint8_t>(link.capabilityOffset
                                                     + LINK_FREQUENCY_EXTENSION), value))
        return false;
    extension = value & FREQUENCY_EXTENSION_MASK;
    return true;
}

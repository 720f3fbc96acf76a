/*
 * Routes each register access by its offset. The F2 to F6 wrappers fix the function number and
 * pass on to read() or write(), which choose between the legacy and the extended call. The
 * descriptor brings the offset in and carries the value, so its offset must be set before the
 * call.
 */
#include "features/PCIAccess.h"

#include "lowlevel/PCI.h"

namespace {
constexpr uint8_t FUNCTION2 = 2;
constexpr uint8_t FUNCTION3 = 3;
constexpr uint8_t FUNCTION4 = 4;
constexpr uint8_t FUNCTION5 = 5;
constexpr uint8_t FUNCTION6 = 6;
}

PCIAccess::PCIAccess(PCI* pci)
    : m_pci(pci)
{
}

bool PCIAccess::read(uint8_t bus, uint8_t device, uint8_t function, PCIRegister& reg) const
{
    reg.value = 0;
    if (!m_pci)
        return false;
    uint32_t value = 0;
    // 0xD8 fits the uint8_t cast and goes to read32(); 0x170 would be cut to 0x70 by it, so it
    // goes to readExt32() whole.
    const bool ok = reg.offset < FIRST_EXTENDED_OFFSET
                        ? m_pci->read32(bus, device, function, uint8_t(reg.offset), value)
                        : m_pci->readExt32(SEGMENT, bus, device, function, reg.offset, value);
    // Copied out only on success, so whatever a failed call left in the local never reaches the
    // caller.
    reg.value = ok ? value : 0;
    return ok;
}

bool PCIAccess::write(uint8_t bus, uint8_t device, uint8_t function, const PCIRegister& reg) const
{
    if (!m_pci)
        return false;
    // No read comes first, so reg.value must hold all 32 bits to be written, not just the changed
    // field.
    return reg.offset < FIRST_EXTENDED_OFFSET
               ? m_pci->write32(bus, device, function, uint8_t(reg.offset), reg.value)
               : m_pci->writeExt32(SEGMENT, bus, device, function, reg.offset, reg.value);
}

bool PCIAccess::readF2(uint8_t bus, uint8_t device, PCIRegister& reg) const { return read(bus, device, FUNCTION2, reg); }
bool PCIAccess::readF3(uint8_t bus, uint8_t device, PCIRegister& reg) const { return read(bus, device, FUNCTION3, reg); }
bool PCIAccess::readF4(uint8_t bus, uint8_t device, PCIRegister& reg) const { return read(bus, device, FUNCTION4, reg); }
bool PCIAccess::readF5(uint8_t bus, uint8_t device, PCIRegister& reg) const { return read(bus, device, FUNCTION5, reg); }
bool PCIAccess::readF6(uint8_t bus, uint8_t device, PCIRegister& reg) const { return read(bus, device, FUNCTION6, reg); }

bool PCIAccess::writeF2(uint8_t bus, uint8_t device, const PCIRegister& reg) const { return write(bus, device, FUNCTION2, reg); }
bool PCIAccess::writeF3(uint8_t bus, uint8_t device, const PCIRegister& reg) const { return write(bus, device, FUNCTION3, reg); }
bool PCIAccess::writeF4(uint8_t bus, uint8_t device, const PCIRegister& reg) const { return write(bus, device, FUNCTION4, reg); }
bool PCIAccess::writeF5(uint8_t bus, uint8_t device, const PCIRegister& reg) const { return write(bus, device, FUNCTION5, reg); }
bool PCIAccess::writeF6(uint8_t bus, uint8_t device, const PCIRegister& reg) const { return write(bus, device, FUNCTION6, reg); }

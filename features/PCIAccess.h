#ifndef VANTREL_FEATURES_PCIACCESS_H
#define VANTREL_FEATURES_PCIACCESS_H

#include "features/PCIRegister.h"

#include <cstdint>

class PCI;

// Reads and writes PCIRegister descriptors of one PCI function through the PCI accessor.
// Offsets below 100h use the legacy 32-bit access, offsets of 100h and above the extended one
// (segment 0). Every operation returns the accessor's success flag. A read first sets the
// descriptor's value to 0, so a failed read leaves 0 there, never an old or undefined value.
class PCIAccess
{
public:
    // The accessor is not owned; a null accessor fails every access.
    explicit PCIAccess(PCI* pci);

    bool readF2(uint8_t bus, uint8_t device, PCIRegister& reg) const;
    bool readF3(uint8_t bus, uint8_t device, PCIRegister& reg) const;
    bool readF4(uint8_t bus, uint8_t device, PCIRegister& reg) const;
    bool readF5(uint8_t bus, uint8_t device, PCIRegister& reg) const;
    bool readF6(uint8_t bus, uint8_t device, PCIRegister& reg) const;

    bool writeF2(uint8_t bus, uint8_t device, const PCIRegister& reg) const;
    bool writeF3(uint8_t bus, uint8_t device, const PCIRegister& reg) const;
    bool writeF4(uint8_t bus, uint8_t device, const PCIRegister& reg) const;
    bool writeF5(uint8_t bus, uint8_t device, const PCIRegister& reg) const;
    bool writeF6(uint8_t bus, uint8_t device, const PCIRegister& reg) const;

    PCI* pci() const { return m_pci; }

private:
    // Offsets from here on are reached only through extended configuration access.
    static constexpr uint16_t FIRST_EXTENDED_OFFSET = 0x100;
    static constexpr uint8_t SEGMENT = 0;

    bool read(uint8_t bus, uint8_t device, uint8_t function, PCIRegister& reg) const;
    bool write(uint8_t bus, uint8_t device, uint8_t function, const PCIRegister& reg) const;

    PCI* m_pci;
};

#endif

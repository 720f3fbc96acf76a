#ifndef VANTREL_FEATURES_PCIREGISTER_H
#define VANTREL_FEATURES_PCIREGISTER_H

#include <cstdint>

// A northbridge register descriptor: its offset within a PCI function and the 32-bit value
// read from it or to be written to it. The initialisers set only the offset.
struct PCIRegister
{
    static constexpr uint16_t F3xD4 = 0xD4;
    static constexpr uint16_t F3xD8 = 0xD8;
    static constexpr uint16_t F3xDC = 0xDC;
    static constexpr uint16_t F3xE8 = 0xE8;
    static constexpr uint16_t F6x90 = 0x90;
    static constexpr uint16_t F6x94 = 0x94;
    static constexpr uint16_t F6x98 = 0x98;
    static constexpr uint16_t F5x170 = 0x170;
    static constexpr uint16_t F5x174 = 0x174;
    static constexpr uint16_t F2x94 = 0x94;
    static constexpr uint16_t F2x2E0 = 0x2E0;
    static constexpr uint16_t F4x110 = 0x110;
    static constexpr uint16_t F4x15C = 0x15C;
    static constexpr uint16_t F4x16C = 0x16C;

    uint32_t value = 0;
    uint16_t offset = 0;

    PCIRegister& initF3xD4() { return setOffset(F3xD4); }
    PCIRegister& initF3xD8() { return setOffset(F3xD8); }
    PCIRegister& initF3xDC() { return setOffset(F3xDC); }
    PCIRegister& initF3xE8() { return setOffset(F3xE8); }
    PCIRegister& initF6x90() { return setOffset(F6x90); }
    PCIRegister& initF6x94() { return setOffset(F6x94); }
    PCIRegister& initF6x98() { return setOffset(F6x98); }
    PCIRegister& initF5x170() { return setOffset(F5x170); }
    PCIRegister& initF5x174() { return setOffset(F5x174); }
    PCIRegister& initF2x94() { return setOffset(F2x94); }
    PCIRegister& initF2x2E0() { return setOffset(F2x2E0); }
    PCIRegister& initF4x110() { return setOffset(F4x110); }
    PCIRegister& initF4x15C() { return setOffset(F4x15C); }
    PCIRegister& initF4x16C() { return setOffset(F4x16C); }
    // Any offset, such as the NB P-state registers D18F5x160 + 4 * i.
    PCIRegister& setOffset(uint16_t newOffset)
    {
        offset = newOffset;
        return *this;
    }
};

#endif

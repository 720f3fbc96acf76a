#ifndef VANTREL_LOWLEVEL_PCI_H
#define VANTREL_LOWLEVEL_PCI_H

#include <cstdint>

// PCI configuration space access. Legacy operations take bus, device, function and an
// 8-bit register offset; extended operations a segment (always 0 here) and a 16-bit
// offset (000h-FFFh), the only way to reach offsets of 100h and above. Every operation
// returns true on success; a failed read is never a value.
class PCI
{
public:
    virtual ~PCI();

    // The same as read32 and write32.
    virtual bool read(unsigned int bus, unsigned int device, unsigned int function,
                      unsigned int reg, uint32_t& value) = 0;
    virtual bool write(unsigned int bus, unsigned int device, unsigned int function,
                       unsigned int reg, uint32_t value) = 0;

    virtual bool read8(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg,
                       uint8_t& value) = 0;
    virtual bool write8(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg,
                        uint8_t value) = 0;
    virtual bool read16(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg,
                        uint16_t& value) = 0;
    virtual bool write16(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg,
                         uint16_t value) = 0;
    virtual bool read32(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg,
                        uint32_t& value) = 0;
    virtual bool write32(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg,
                         uint32_t value) = 0;

    virtual bool readExt8(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                          uint16_t reg, uint8_t& value) = 0;
    virtual bool writeExt8(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                           uint16_t reg, uint8_t value) = 0;
    virtual bool readExt16(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                           uint16_t reg, uint16_t& value) = 0;
    virtual bool writeExt16(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                            uint16_t reg, uint16_t value) = 0;
    virtual bool readExt32(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                           uint16_t reg, uint32_t& value) = 0;
    virtual bool writeExt32(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                            uint16_t reg, uint32_t value) = 0;

    // Whether the function answers a read of its register 0.
    virtual bool probe(uint8_t bus, uint8_t device, uint8_t function) = 0;
    virtual bool probeExt(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function) = 0;
};

#endif

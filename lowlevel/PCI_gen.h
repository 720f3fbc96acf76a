#ifndef VANTREL_LOWLEVEL_PCI_GEN_H
#define VANTREL_LOWLEVEL_PCI_GEN_H

#include "lowlevel/PCI.h"

#include <memory>

class PCIExtHelper;
class SystemAccessor;

// The PCI accessor every model uses after start-up. It routes each access by device and
// register: to the operating system's driver-backed accessor, to the I/O ports CF8h/CFCh,
// or to the memory-mapped configuration range. Extended registers (100h and above) need one
// of the direct methods; processor northbridges that the driver cannot reach use one too.
class PCI_gen : public PCI
{
public:
    enum AccessType { IoPorts = 0, MemoryMapped = 1, NoAccess = 2, OsAccessor = 3, Automatic = 4 };

    static constexpr uint8_t PROCESSOR_DEVICE_BASE = 0x18;
    static constexpr uint16_t VENDOR_ID_XVR = 0x1022;

    // Needs the system accessor filled with the per-CPU accessors. The OS accessor is not
    // owned. Throws std::runtime_error when no route reaches the processor's configuration
    // space.
    PCI_gen(SystemAccessor* accessor, PCI* osAccessor);
    ~PCI_gen() override;

    bool read(unsigned int bus, unsigned int device, unsigned int function, unsigned int reg,
              uint32_t& value) override;
    bool write(unsigned int bus, unsigned int device, unsigned int function, unsigned int reg,
               uint32_t value) override;
    bool read8(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint8_t& value) override;
    bool write8(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint8_t value) override;
    bool read16(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint16_t& value) override;
    bool write16(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint16_t value) override;
    bool read32(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint32_t& value) override;
    bool write32(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint32_t value) override;
    bool readExt8(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                  uint8_t& value) override;
    bool writeExt8(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                   uint8_t value) override;
    bool readExt16(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                   uint16_t& value) override;
    bool writeExt16(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                    uint16_t value) override;
    bool readExt32(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                   uint32_t& value) override;
    bool writeExt32(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                    uint32_t value) override;
    bool probe(uint8_t bus, uint8_t device, uint8_t function) override;
    bool probeExt(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function) override;

    // The routes as set up (for the system information and tests).
    int standardAccessType() const { return m_standardType; }
    int extendedAccessType() const { return m_extendedType; }
    bool processorRoute() const { return m_processorRoute; }
    int processorAccessType() const { return m_processorType; }
    bool hasExtendedAccess() const { return m_ext != nullptr; }

private:
    int legacyType(uint8_t bus, uint8_t device) const;
    int extendedType() const;
    bool extRead(int type, uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                 uint16_t dwordRegister, uint32_t& value);
    bool extWrite(int type, uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                  uint16_t dwordRegister, uint32_t value);
    bool extReadPart(int type, uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                     uint16_t reg, uint16_t dwordMask, int width, uint32_t& value);
    bool extWritePart(int type, uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                      uint16_t reg, uint16_t dwordMask, int width, uint32_t value);
    bool extProbe(int type, uint8_t segment, uint8_t bus, uint8_t device, uint8_t function);
    void findProcessorRoute();

    std::unique_ptr<PCIExtHelper> m_ext;
    PCI* m_os;
    int m_standardType;
    int m_extendedType;
    bool m_processorRoute;
    int m_processorType;
};

#endif

#ifndef VANTREL_LOWLEVEL_PCIEXTHELPER_H
#define VANTREL_LOWLEVEL_PCIEXTHELPER_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class ACPITables;
class CPUFeatures;
class SystemAccessor;

// Direct configuration-space access for the PCI routing: through the I/O ports CF8h/CFCh
// (with the extended register bits that NB_CFG bit 46 enables) or through the memory-mapped
// configuration range (from the MCFG table, or from MSR C001_0058 while its Enable bit is set).
class PCIExtHelper
{
public:
    enum AccessType { IoPorts = 0, MemoryMapped = 1, NoAccess = 2, Automatic = 3 };

    // Throws std::runtime_error when the first CPU lacks an accessor, or when the requested
    // type cannot be set. Unreadable firmware tables only mean "no MCFG table".
    PCIExtHelper(SystemAccessor* accessor, int requestedType);
    ~PCIExtHelper();

    PCIExtHelper(const PCIExtHelper&) = delete;
    PCIExtHelper& operator=(const PCIExtHelper&) = delete;

    // Sets the method up (when it is not yet) and makes it the current one. A failed attempt
    // leaves the current type as it was.
    bool setAccessType(int type);
    int accessType() const;

    // Sets the method up when it is not yet, without changing the current type.
    bool prepare(int type);

    // By the current type.
    bool read(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
              uint32_t& value);
    bool write(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
               uint32_t value);

    // By a given type that has been set up; false otherwise. Used by the routing, whose
    // legacy and extended routes may use different types from several threads at once.
    bool readWith(int type, uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                  uint16_t reg, uint32_t& value);
    bool writeWith(int type, uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                   uint16_t reg, uint32_t value);

    uint64_t mmioBase() const { return m_mmioBase; }

    // The CF8h address dword of a register (bits [11:8] of the register in [27:24]).
    static uint32_t cf8Address(uint8_t bus, uint8_t device, uint8_t function, uint16_t reg);
    // The offset of a register inside the memory-mapped configuration range.
    static uint64_t mmioOffset(uint8_t bus, uint8_t device, uint8_t function, uint16_t reg);

private:
    bool setUp(int type);
    bool enableExtendedCf8();
    bool findMmioBase();
    bool mmioBaseFromMcfg(uint64_t& base, unsigned& lastBus) const;
    bool mmioBaseFromMsr(uint64_t& base, unsigned& lastBus) const;
    bool validLocation(uint8_t segment, uint8_t device, uint8_t function, uint16_t reg) const;
    bool portAccess(uint8_t bus, uint8_t device, uint8_t function, uint16_t reg, uint32_t& value,
                    bool write);
    bool mmioAccess(uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                    uint32_t& value, bool write);

    SystemAccessor* m_accessor;
    std::unique_ptr<CPUFeatures> m_features;
    std::unique_ptr<ACPITables> m_acpi;
    int m_type;
    uint64_t m_mmioBase;
    unsigned m_mmioLastBus;
    // Set once a method is set up (its base and bus range are written before); accesses
    // check them without a lock.
    std::atomic<bool> m_cf8Ready;
    std::atomic<bool> m_mmioReady;
    mutable std::mutex m_setUpLock;
};

#endif

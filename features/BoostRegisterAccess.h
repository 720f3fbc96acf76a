#ifndef VANTREL_FEATURES_BOOSTREGISTERACCESS_H
#define VANTREL_FEATURES_BOOSTREGISTERACCESS_H

#include <cstdint>

class CPU;
class SystemAccessor;

// The registers the boost models read and write: function 4 of a node's northbridge
// (extended access, bus 0, device 18h + node) and MSR C001_0015 of a CPU. Every read
// zeroes its value first and reports whether it succeeded.
class BoostRegisterAccess
{
public:
    static constexpr uint16_t D18F4x110 = 0x110;
    static constexpr uint16_t D18F4x15C = 0x15C;
    static constexpr uint16_t D18F4x16C = 0x16C;
    static constexpr uint32_t MSR_C001_0015 = 0xC0010015u;
    static constexpr uint32_t CPBDIS_BIT = 25;  // of the low half of C001_0015

    explicit BoostRegisterAccess(SystemAccessor* accessor);

    bool readNode(int nodeId, uint16_t reg, uint32_t& value) const;
    bool writeNode(int nodeId, uint16_t reg, uint32_t value) const;

    // CpbDis of the CPU; false with cpbDis false when the read fails.
    bool readCpbDis(const CPU* cpu, bool& cpbDis) const;
    // Read-modify-write of CpbDis, every other bit as read; nothing written when the read fails.
    bool writeCpbDis(const CPU* cpu, bool cpbDis) const;

    // A field of a register value, and the value with the field replaced (cut to its width).
    static uint32_t field(uint32_t value, unsigned int high, unsigned int low);
    static uint32_t withField(uint32_t value, unsigned int high, unsigned int low, uint32_t field);
    static bool fits(uint32_t value, unsigned int high, unsigned int low);

private:
    SystemAccessor* m_accessor;
};

#endif

#ifndef VANTREL_LOWLEVEL_MMIO_H
#define VANTREL_LOWLEVEL_MMIO_H

#include <cstdint>

// 32-bit memory-mapped register access at a physical address.
class MMIO
{
public:
    virtual ~MMIO();

    // The value is stored only on success.
    virtual bool read32(uint32_t addressHigh, uint32_t addressLow, uint32_t& value,
                        bool callerPinned) = 0;
    virtual bool write32(uint32_t addressHigh, uint32_t addressLow, uint32_t value,
                         bool callerPinned) = 0;
};

#endif

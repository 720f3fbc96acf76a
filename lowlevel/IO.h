#ifndef VANTREL_LOWLEVEL_IO_H
#define VANTREL_LOWLEVEL_IO_H

#include <cstdint>

// 32-bit I/O-port access on one processor.
class IO
{
public:
    virtual ~IO();

    // The value is stored only on success.
    virtual bool read32(uint16_t port, uint32_t& value, bool callerPinned) = 0;
    virtual bool write32(uint16_t port, uint32_t value, bool callerPinned) = 0;
};

#endif

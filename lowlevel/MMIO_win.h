#ifndef VANTREL_LOWLEVEL_MMIO_WIN_H
#define VANTREL_LOWLEVEL_MMIO_WIN_H

#include "lowlevel/MMIO.h"

#include <memory>

class CPU;
class ToolsInterface;

// 32-bit memory-mapped access: each call maps the four bytes through its own tools-driver
// connection, makes one 32-bit access and unmaps them again. Nothing is cached.
class MMIO_win : public MMIO
{
public:
    // Throws std::runtime_error "Out of memory." or "XVR Tools Driver failed to load.".
    explicit MMIO_win(const CPU* target);
    MMIO_win(const MMIO_win&) = delete;
    MMIO_win& operator=(const MMIO_win&) = delete;
    ~MMIO_win() override;

    bool read32(uint32_t addressHigh, uint32_t addressLow, uint32_t& value,
                bool callerPinned) override;
    bool write32(uint32_t addressHigh, uint32_t addressLow, uint32_t value,
                 bool callerPinned) override;

    const CPU* target() const { return m_target; }

private:
    // Maps the dword, hands its process address to the access and unmaps it; false when
    // the mapping failed, in which case the access never runs.
    template <class Access>
    bool mapped(uint32_t addressHigh, uint32_t addressLow, bool callerPinned, Access access);

    std::unique_ptr<ToolsInterface> m_driver;
    const CPU* m_target;
};

#endif

#ifndef VANTREL_LOWLEVEL_IO_WIN_H
#define VANTREL_LOWLEVEL_IO_WIN_H

#include "lowlevel/IO.h"

#include <memory>

class CPU;
class ToolsInterface;

// I/O-port access through a tools-driver connection of its own.
class IO_win : public IO
{
public:
    // Throws std::runtime_error "Out of memory." or "XVR Tools Driver failed to load.".
    explicit IO_win(const CPU* target);
    IO_win(const IO_win&) = delete;
    IO_win& operator=(const IO_win&) = delete;
    ~IO_win() override;

    bool read32(uint16_t port, uint32_t& value, bool callerPinned) override;
    bool write32(uint16_t port, uint32_t value, bool callerPinned) override;

    const CPU* target() const { return m_target; }

private:
    std::unique_ptr<ToolsInterface> m_driver;
    const CPU* m_target;
};

#endif

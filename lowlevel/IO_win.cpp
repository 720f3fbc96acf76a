/*
 * Sends each port access to the tools driver while the calling thread is pinned to the target CPU.
 * The pin object lives until the method returns, so the driver call finishes before the affinity
 * is given back.
 */
#include "lowlevel/IO_win.h"

#include "lowlevel/MSRThreadPin.h"
#include "lowlevel/MSR_win.h"
#include "lowlevel/ToolsInterface.h"

IO_win::IO_win(const CPU* target) : m_driver(MSR_win::openDriver()), m_target(target) {}

IO_win::~IO_win() = default;

bool IO_win::read32(uint16_t port, uint32_t& value, bool callerPinned)
{
    MSRThreadPin pin(m_target, callerPinned);
    if (!pin.pinned())
        return false;
    return m_driver->readPort32(port, value);
}

bool IO_win::write32(uint16_t port, uint32_t value, bool callerPinned)
{
    MSRThreadPin pin(m_target, callerPinned);
    if (!pin.pinned())
        return false;
    return m_driver->writePort32(port, value);
}

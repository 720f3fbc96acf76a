/*
 * Reads and writes model-specific registers through the tools driver with the thread pinned to the
 * target CPU. Writes also pass through a RegisterWriteJournal entry that is told the outcome. The
 * driver opening routine here also serves the port, MMIO and memory accessors.
 */
#include "lowlevel/MSR_win.h"

#include "lowlevel/MSRThreadPin.h"
#include "lowlevel/RegisterWriteJournal.h"
#include "lowlevel/ToolsInterface.h"

#include <new>
#include <stdexcept>

std::unique_ptr<ToolsInterface> MSR_win::openDriver()
{
    // The nothrow form turns a failed allocation into null, so it is reported with the same
    // exception type as a failed open.
    std::unique_ptr<ToolsInterface> driver(new (std::nothrow) ToolsInterface());
    if (!driver)
        throw std::runtime_error("Out of memory.");
    if (!driver->open())
        throw std::runtime_error("XVR Tools Driver failed to load.");
    return driver;
}

MSR_win::MSR_win() : m_driver(openDriver()), m_target(nullptr) {}

MSR_win::MSR_win(const CPU* target) : m_driver(openDriver()), m_target(target) {}

MSR_win::MSR_win(const MSR_win& other)
    : MSR(), m_driver(openDriver()), m_target(other.m_target)
{
}

MSR_win::~MSR_win() = default;

MSR* MSR_win::clone() const
{
    // Nothrow covers only the allocation of the accessor; the copy constructor opens a driver and
    // can still throw.
    return new (std::nothrow) MSR_win(*this);
}

bool MSR_win::read(uint32_t msr, uint32_t& high, uint32_t& low, uint32_t driverWord1,
                   uint32_t driverWord2, bool callerPinned)
{
    high = 0;
    low = 0;
    MSRThreadPin pin(m_target, callerPinned);
    if (!pin.pinned())
        return false;
    // The driver client takes low before high, the reverse of this method's parameters.
    return m_driver->readMSR(msr, driverWord1, driverWord2, low, high);
}

bool MSR_win::write(uint32_t msr, uint32_t high, uint32_t low, uint32_t driverWord1,
                    uint32_t driverWord2, bool callerPinned)
{
    // The journal entry is created before the pin, and both exits go through done, so a write that
    // never reached the driver is reported as failed.
    RegisterWriteJournal::Write journaled(*this, m_target, msr, driverWord1, driverWord2, callerPinned);
    const uint64_t value = (uint64_t(high) << 32) | low;
    MSRThreadPin pin(m_target, callerPinned);
    if (!pin.pinned())
        return journaled.done(false, value);
    return journaled.done(m_driver->writeMSR(msr, driverWord1, driverWord2, value), value);
}

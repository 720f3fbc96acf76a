/*
 * Reads and writes one physical dword by mapping it into the process for the length of a single
 * access. Both directions share one routine that pins the thread, maps, runs the access passed to
 * it and unmaps, so they differ only in the small lambda they supply.
 */
#include "lowlevel/MMIO_win.h"

#include "lowlevel/MSRThreadPin.h"
#include "lowlevel/MSR_win.h"
#include "lowlevel/ToolsInterface.h"

namespace {
const uint32_t DWORD_LENGTH = 4;
const uint8_t MAPPING_FLAG = 0;
}

MMIO_win::MMIO_win(const CPU* target) : m_driver(MSR_win::openDriver()), m_target(target) {}

MMIO_win::~MMIO_win() = default;

template <class Access>
bool MMIO_win::mapped(uint32_t addressHigh, uint32_t addressLow, bool callerPinned, Access access)
{
    MSRThreadPin pin(m_target, callerPinned);
    if (!pin.pinned())
        return false;
    // Joins the halves into one address: high 0x1 and low 0x80000000 give 0x180000000.
    const uint64_t physical = (uint64_t(addressHigh) << 32) | addressLow;
    ToolsStatus status;
    uint64_t userAddress = 0;
    uint64_t mappingHandle = 0;
    ToolsInterface::MappingRecord record = {};
    if (!m_driver->mapPhysical(physical, DWORD_LENGTH, MAPPING_FLAG, userAddress, mappingHandle,
                               record, &status))
        return false;
    // The request can go through and still carry an error from the driver, so its own status is
    // checked as well.
    if (status.driverStatus != 0)
        return false;
    // A mapping without an address cannot be used; it is still given back.
    const bool usable = userAddress != 0;
    if (usable)
        access(reinterpret_cast<volatile uint32_t*>(static_cast<uintptr_t>(userAddress)));
    // Unmapping comes after the access, as the address is valid only while the mapping exists.
    m_driver->unmapPhysical(record);
    return usable;
}

bool MMIO_win::read32(uint32_t addressHigh, uint32_t addressLow, uint32_t& value,
                      bool callerPinned)
{
    // The lambda is the only place that stores the value, so it stays untouched when mapping
    // fails.
    return mapped(addressHigh, addressLow, callerPinned,
                  [&value](volatile uint32_t* dword) { value = *dword; });
}

bool MMIO_win::write32(uint32_t addressHigh, uint32_t addressLow, uint32_t value,
                       bool callerPinned)
{
    return mapped(addressHigh, addressLow, callerPinned,
                  [value](volatile uint32_t* dword) { *dword = value; });
}

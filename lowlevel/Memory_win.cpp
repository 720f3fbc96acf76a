/*
 * Reads physical memory in blocks and searches it for patterns through the tools driver. Each
 * operation holds one thread pin from start to end, so all blocks of a long read are requested
 * from the same CPU.
 */
#include "lowlevel/Memory_win.h"

#include "lowlevel/MSRThreadPin.h"
#include "lowlevel/MSR_win.h"
#include "lowlevel/ToolsInterface.h"

#include <algorithm>

namespace {
// The largest length the driver client's 16-bit length operand takes.
const uint32_t BLOCK_MAX = 0xFFFF;
}

Memory_win::Memory_win(const CPU* target) : m_target(target), m_driver(MSR_win::openDriver()) {}

Memory_win::~Memory_win() = default;

bool Memory_win::read(uint32_t addressHigh, uint32_t addressLow, void* buffer, uint32_t count,
                      bool callerPinned)
{
    MSRThreadPin pin(m_target, callerPinned);
    if (!pin.pinned())
        return false;
    uint8_t* destination = static_cast<uint8_t*>(buffer);
    uint64_t address = (uint64_t(addressHigh) << 32) | addressLow;
    uint32_t done = 0;
    // A count of 0 skips the loop and succeeds without a driver call.
    while (done < count) {
        // Longer reads are split: 70000 bytes become one block of 65535 and one of 4465. The limit
        // also keeps the cast to 16 bits below from losing bits.
        const uint32_t block = std::min(count - done, BLOCK_MAX);
        if (!m_driver->readPhysical(address, static_cast<uint16_t>(block), destination + done))
            return false;
        done += block;
        address += block;
    }
    return true;
}

bool Memory_win::findPattern(uint64_t start, uint32_t length, const void* pattern,
                             uint32_t patternLength, uint32_t step, void* copyBuffer,
                             uint32_t copyLength, uint64_t& match, bool callerPinned)
{
    // The driver copies at most this much; a longer copy is never sent.
    if (copyLength > ToolsInterface::PATTERN_COPY_MAX)
        return false;
    MSRThreadPin pin(m_target, callerPinned);
    if (!pin.pinned())
        return false;
    ToolsStatus status;
    // The address goes into a local first, so the caller's match changes only after both the call
    // and the driver status have been checked.
    uint64_t found = 0;
    if (!m_driver->findPattern(start, length, pattern, patternLength, step, found, copyBuffer,
                               copyLength, &status))
        return false;
    if (status.driverStatus != 0)
        return false;
    match = found;
    return true;
}

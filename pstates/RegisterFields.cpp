/*
 * Reads and changes 64-bit MSRs through the accessor's MSR object for a CPU. The read functions
 * share readWhole and differ in how a failure shows: as false, as 0 or as an exception.
 */
#include "pstates/RegisterFields.h"

#include "lowlevel/MSR.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateReadError.h"

namespace {
bool readWhole(const SystemAccessor& accessor, const CPU* cpu, uint32_t number, uint64_t& value)
{
    MSR* msr = accessor.msr(cpu);
    uint32_t high = 0;
    uint32_t low = 0;
    value = 0;
    if (!msr || !msr->read(number, high, low, 0, 0, false))
        return false;
    // The widening must come before the shift, since shifting a 32-bit value by 32 is undefined;
    // high 1 and low 2 give 0x100000002.
    value = (static_cast<uint64_t>(high) << 32) | low;
    return true;
}
} // namespace

bool RegisterFields::readMsr(const SystemAccessor& accessor, const CPU* cpu, uint32_t number, uint64_t& value)
{
    return readWhole(accessor, cpu, number, value);
}

uint64_t RegisterFields::readMsr(const SystemAccessor& accessor, const CPU* cpu, uint32_t number)
{
    uint64_t value = 0;
    // A failure leaves value at 0, so callers cannot tell it from a register holding 0.
    readWhole(accessor, cpu, number, value);
    return value;
}

uint64_t RegisterFields::readPStateMsr(const SystemAccessor& accessor, const CPU* cpu, uint32_t number)
{
    uint64_t value = 0;
    if (!readWhole(accessor, cpu, number, value))
        throw CorePStateReadError("PState register not readable", number);
    return value;
}

bool RegisterFields::updateMsr(const SystemAccessor& accessor, const CPU* cpu, uint32_t number,
                               const std::function<uint64_t(uint64_t)>& change)
{
    uint64_t value = 0;
    if (!readWhole(accessor, cpu, number, value))
        return false;
    // Bits that change leaves alone go back as read.
    value = change(value);
    return accessor.msr(cpu)->write(number, static_cast<uint32_t>(value >> 32), static_cast<uint32_t>(value), 0, 0,
                                    false);
}

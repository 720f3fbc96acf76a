#include "pstates/RegisterFields.h"

#include "lowlevel/MSR.h"
#include "lowlevel/SystemAccessor.h"

uint64_t RegisterFields::readMsr(const SystemAccessor& accessor, const CPU* cpu, uint32_t number)
{
    MSR* msr = accessor.msr(cpu);
    uint32_t high = 0;
    uint32_t low = 0;
    if (!msr || !msr->read(number, high, low, 0, 0, false))
        return 0;
    return (static_cast<uint64_t>(high) << 32) | low;
}

bool RegisterFields::updateMsr(const SystemAccessor& accessor, const CPU* cpu, uint32_t number,
                               const std::function<uint64_t(uint64_t)>& change)
{
    MSR* msr = accessor.msr(cpu);
    if (!msr)
        return false;
    uint32_t high = 0;
    uint32_t low = 0;
    if (!msr->read(number, high, low, 0, 0, false))
        return false;
    const uint64_t value = change((static_cast<uint64_t>(high) << 32) | low);
    return msr->write(number, static_cast<uint32_t>(value >> 32), static_cast<uint32_t>(value), 0, 0, false);
}

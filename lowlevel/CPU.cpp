#include "lowlevel/CPU.h"

CPU::CPU()
    : processorIndex(0), apicId(0), coreId(0), computeUnit(nullptr), node(nullptr)
{
}

uint64_t CPU::affinityMask() const
{
    // An index beyond the 64-bit mask has no bit; it must never alias to another CPU.
    if (processorIndex < 0 || processorIndex > 63)
        return 0;
    return uint64_t(1) << unsigned(processorIndex);
}

bool CPU::lessByApicId(const CPU* a, const CPU* b)
{
    return a->apicId < b->apicId;
}

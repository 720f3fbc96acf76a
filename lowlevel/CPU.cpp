#include "lowlevel/CPU.h"

CPU::CPU()
    : processorIndex(0), apicId(0), coreId(0), computeUnit(nullptr), node(nullptr)
{
}

uint64_t CPU::affinityMask() const
{
    return uint64_t(1) << (unsigned(processorIndex) & 63u);
}

bool CPU::lessByApicId(const CPU* a, const CPU* b)
{
    return a->apicId < b->apicId;
}

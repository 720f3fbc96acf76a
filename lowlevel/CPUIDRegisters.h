#ifndef VANTREL_LOWLEVEL_CPUIDREGISTERS_H
#define VANTREL_LOWLEVEL_CPUIDREGISTERS_H

#include <cstdint>

// The four results of one CPUID execution. The default constructor leaves them unset:
// a successful CPUID::cpuid fills all four.
struct CPUIDRegisters
{
    uint32_t eax;
    uint32_t ebx;
    uint32_t ecx;
    uint32_t edx;
};

#endif

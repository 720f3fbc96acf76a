/*
 * Reports a present hypervisor of kind KIND_MS through the base constructor.
 */
#include "lowlevel/HypervisorMS.h"

HypervisorMS::HypervisorMS(CPUID* cpuid)
    : Hypervisor(cpuid, 1, KIND_MS)
{
}

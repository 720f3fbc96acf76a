/*
 * Reports a present hypervisor of kind KIND_XEN through the base constructor.
 */
#include "lowlevel/HypervisorXen.h"

HypervisorXen::HypervisorXen(CPUID* cpuid)
    : Hypervisor(cpuid, 1, KIND_XEN)
{
}

/*
 * Reports a present hypervisor of kind KIND_VMWARE through the base constructor.
 */
#include "lowlevel/HypervisorVmWare.h"

HypervisorVmWare::HypervisorVmWare(CPUID* cpuid)
    : Hypervisor(cpuid, 1, KIND_VMWARE)
{
}

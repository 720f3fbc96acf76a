/*
 * Declares a Hypervisor subclass that takes only the CPUID accessor, its kind being fixed.
 */
#ifndef VANTREL_LOWLEVEL_HYPERVISORVMWARE_H
#define VANTREL_LOWLEVEL_HYPERVISORVMWARE_H

#include "lowlevel/Hypervisor.h"

// VMware, signature "VMwareVMware".
class HypervisorVmWare : public Hypervisor
{
public:
    explicit HypervisorVmWare(CPUID* cpuid);
};

#endif

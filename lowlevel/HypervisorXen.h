/*
 * Declares a Hypervisor subclass that takes only the CPUID accessor, its kind being fixed.
 */
#ifndef VANTREL_LOWLEVEL_HYPERVISORXEN_H
#define VANTREL_LOWLEVEL_HYPERVISORXEN_H

#include "lowlevel/Hypervisor.h"

// Xen, signature "XenVMMXenVMM".
class HypervisorXen : public Hypervisor
{
public:
    explicit HypervisorXen(CPUID* cpuid);
};

#endif

#ifndef VANTREL_LOWLEVEL_HYPERVISORMS_H
#define VANTREL_LOWLEVEL_HYPERVISORMS_H

#include "lowlevel/Hypervisor.h"

// Microsoft's hypervisor, signature "Microsoft Hv".
class HypervisorMS : public Hypervisor
{
public:
    explicit HypervisorMS(CPUID* cpuid);
};

#endif

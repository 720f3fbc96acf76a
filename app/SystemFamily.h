#ifndef VANTREL_APP_SYSTEMFAMILY_H
#define VANTREL_APP_SYSTEMFAMILY_H

#include "lowlevel/CPUFeatures.h"

class SystemAccessor;

// The running machine's family value: that of the first CPU of the topology (the lowest
// APIC ID), queried through the CPUID accessor the SystemAccessor holds for it. Every
// family registry is looked up with this value. UnknownFamily when the topology has no
// CPU or the accessor holds no CPUID accessor for it, so no per-family object is made.
CPUFeatures::Family systemFamily(SystemAccessor& accessor);

#endif

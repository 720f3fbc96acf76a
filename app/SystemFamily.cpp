/*
 * Goes from topology to first CPU to its CPUID accessor, and gives up with UnknownFamily as soon
 * as one is missing.
 */
#include "app/SystemFamily.h"

#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

CPUFeatures::Family systemFamily(SystemAccessor& accessor)
{
    const CPUTopology* topology = accessor.topology();
    if (!topology || topology->cpus().empty())
        return CPUFeatures::UnknownFamily;
    CPUID* cpuid = accessor.cpuid(topology->cpus().front());
    if (!cpuid)
        return CPUFeatures::UnknownFamily;
    return CPUFeatures(cpuid).family();
}

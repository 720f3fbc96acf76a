/*
 * Asks a temporary CPUFeatures, built from the CPU's own CPUID accessor, about P-state control,
 * and takes the front of the topology's CPU list.
 */
#include "pstates/PStateControl.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

bool PStateControl::isSupported(const SystemAccessor& accessor, const CPU* cpu)
{
    CPUID* cpuid = accessor.cpuid(cpu);
    if (!cpuid)
        return false;
    return CPUFeatures(cpuid, cpu, accessor.pci()).pstateControlSupported(false);
}

const CPU* PStateControl::firstCPU(const SystemAccessor& accessor)
{
    const CPUTopology* topology = accessor.topology();
    // Checked first because front() of an empty list is undefined.
    if (!topology || topology->cpus().empty())
        return nullptr;
    return topology->cpus().front();
}

/*
 * Compares APIC IDs across a P-state's CPUs, so that CorePStateList::pstateForCPU can search with
 * it; a null on either side matches nothing.
 */
#include "pstates/CorePStateAppliesToCore.h"

#include "lowlevel/CPU.h"
#include "pstates/CorePState.h"

CorePStateAppliesToCore::CorePStateAppliesToCore(const CPU* cpu)
    : m_cpu(cpu)
{
}

bool CorePStateAppliesToCore::operator()(const CorePState* pstate) const
{
    if (!pstate || !m_cpu)
        return false;
    for (const CPU* cpu : pstate->cpus()) {
        if (cpu && cpu->apicId == m_cpu->apicId)
            return true;
    }
    return false;
}

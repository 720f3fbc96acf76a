/*
 * Finds the enumerator registered for a family and hands it the topology, tables and blank
 * P-states, then passes its list on to the caller. The helpers serve the concrete enumerators: one
 * adds a CPU's pair to a domain, one writes ids for messages, and one turns the finished list into
 * the raw pointer that is returned.
 */
#include "pstates/PStateEnumerator.h"

#include "lowlevel/CPU.h"
#include "pstates/PStateEnumeratorException.h"

#include <cstdio>

PStateEnumerator::~PStateEnumerator() = default;

TransitionDomainList* PStateEnumerator::enumerateForFamily(CPUFeatures::Family family,
                                                           const CPUTopology& topology,
                                                           const CorePStateTable::CorePStateTableList& tables,
                                                           const CorePState::CorePStateList& pstates)
{
    PStateEnumerator* enumerator = forFamily(family);
    return enumerator ? enumerator->enumerate(topology, tables, pstates) : nullptr;
}

void PStateEnumerator::appendCPU(TransitionDomain& domain, const CPU* cpu,
                                 const CorePStateTable::CorePStateTableList& tables,
                                 const CorePState::CorePStateList& pstates)
{
    CorePState* pstate = pstates.pstateForCPU(cpu);
    CorePStateTable* table = tables.tableForCPU(cpu);
    // Tested before the append, so a domain filled here never holds a half-empty pair.
    if (!pstate || !table)
        throw PStateEnumeratorException("Could not find PState Table for CPU (APICID) "
                                        + hex(cpu->apicId) + "h");
    domain.push_back(std::make_pair(pstate, table));
}

std::string PStateEnumerator::hex(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(value));
    return text;
}

TransitionDomainList* PStateEnumerator::unlessEmpty(std::unique_ptr<TransitionDomainList> list)
{
    // release gives up ownership; otherwise the parameter's destructor deletes the empty list.
    return list->empty() ? nullptr : list.release();
}

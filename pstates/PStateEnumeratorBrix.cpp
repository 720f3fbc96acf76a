/*
 * Builds the domain list by walking the nodes and searching, for each, the blank P-states and the
 * tables for the APIC ID of the node's first CPU. Both searches share one test on the P-state's
 * class and CPU. The first match wins, and a node without both matches ends the whole enumeration
 * with an exception.
 */
#include "pstates/PStateEnumeratorBrix.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "pstates/CorePStateBrix.h"
#include "pstates/PStateEnumeratorException.h"

PStateEnumeratorBrix::PStateEnumeratorBrix()
{
    registerFor(CPUFeatures::Brix);
}

TransitionDomainList* PStateEnumeratorBrix::enumerate(const CPUTopology& topology,
                                                      const CorePStateTable::CorePStateTableList& tables,
                                                      const CorePState::CorePStateList& pstates)
{
    std::unique_ptr<TransitionDomainList> list(new TransitionDomainList);
    for (const Node* node : topology.nodes()) {
        // The -1 only stands in for a missing first CPU; the check below rejects such a node
        // whatever the searches found.
        const int apicId = node->cpus.empty() ? -1 : node->cpus.front()->apicId;
        CorePState* blank = nullptr;
        for (CorePState* pstate : pstates) {
            if (isBrixOf(pstate, apicId)) {
                blank = pstate;
                break;
            }
        }
        CorePStateTable* found = nullptr;
        // A table is recognised by the CPU of its first P-state.
        for (CorePStateTable* table : tables) {
            // Tables without P-states (kept by the generated builder) never match.
            if (table && !table->pstates.empty() && isBrixOf(table->pstates.front(), apicId)) {
                found = table;
                break;
            }
        }
        if (node->cpus.empty() || !blank || !found)
            throw PStateEnumeratorException("Could not find PState Table for Node "
                                            + std::to_string(node->id));
        list->push_back(TransitionDomain(1, std::make_pair(blank, found)));
    }
    return unlessEmpty(std::move(list));
}

bool PStateEnumeratorBrix::isBrixOf(const CorePState* pstate, int apicId)
{
    // The cast gives null for a null pointer as well as for another class, so list entries need no
    // check beforehand.
    const CorePStateBrix* brix = dynamic_cast<const CorePStateBrix*>(pstate);
    return brix && brix->cpu() && brix->cpu()->apicId == apicId;
}

// Its constructor does the registering during static initialisation.
static PStateEnumeratorBrix pstateEnumeratorBrix;

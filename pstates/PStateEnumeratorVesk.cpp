/*
 * Collects the pairs of a package's CPUs, node by node, into one domain. The base class's helper
 * looks up each pair and throws at the first CPU that lacks one, which abandons the whole list.
 */
#include "pstates/PStateEnumeratorVesk.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/Package.h"

PStateEnumeratorVesk::PStateEnumeratorVesk()
{
    registerFor(CPUFeatures::Vesk);
    registerFor(CPUFeatures::Sorn);
    registerFor(CPUFeatures::Pirk);
    registerFor(CPUFeatures::Pirk2);
}

TransitionDomainList* PStateEnumeratorVesk::enumerate(const CPUTopology& topology,
                                                      const CorePStateTable::CorePStateTableList& tables,
                                                      const CorePState::CorePStateList& pstates)
{
    std::unique_ptr<TransitionDomainList> list(new TransitionDomainList);
    for (const Package* package : topology.packages()) {
        list->push_back(TransitionDomain());
        for (const Node* node : package->nodes) {
            for (const CPU* cpu : node->cpus)
                appendCPU(list->back(), cpu, tables, pstates);
        }
        // Only a package without CPUs can get here empty, since a missing pair throws instead.
        if (list->back().empty())
            list->pop_back();
    }
    return unlessEmpty(std::move(list));
}

// Constructing this instance registers all four families.
static PStateEnumeratorVesk pstateEnumeratorVesk;

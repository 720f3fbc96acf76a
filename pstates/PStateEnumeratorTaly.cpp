/*
 * Lays out the domains first, one per node with an empty pair per CPU, and then drops each table
 * and each blank P-state into the pair of its own CPU. Both passes find that pair through the same
 * lookup, so the order of the input lists does not decide the positions. The lookup returns
 * pointers into the list, which hold because no domain is added or resized once filling starts.
 */
#include "pstates/PStateEnumeratorTaly.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "pstates/CorePStateTaly.h"

#include <algorithm>

PStateEnumeratorTaly::PStateEnumeratorTaly()
{
    registerFor(CPUFeatures::Taly);
}

TransitionDomainList* PStateEnumeratorTaly::enumerate(const CPUTopology& topology,
                                                      const CorePStateTable::CorePStateTableList& tables,
                                                      const CorePState::CorePStateList& pstates)
{
    std::unique_ptr<TransitionDomainList> list(new TransitionDomainList);
    for (const Node* node : topology.nodes())
        list->push_back(TransitionDomain(node->cpus.size(), std::make_pair(nullptr, nullptr)));
    // If two tables belong to the same CPU, the later one replaces the earlier; the same goes for
    // the P-states below.
    for (CorePStateTable* table : tables) {
        if (!table || table->pstates.empty())
            continue;
        if (auto* pair = pairOf(topology, *list, table->pstates.front()))
            pair->second = table;
    }
    for (CorePState* pstate : pstates) {
        if (auto* pair = pairOf(topology, *list, pstate))
            pair->first = pstate;
    }
    // Every node has a domain by now, even one without CPUs, so null comes back only for a
    // topology without nodes.
    return unlessEmpty(std::move(list));
}

// A node may lack a CPU that takes no part in the run, its first one included: each pair sits
// at its CPU's place among the node's CPUs that do, not at its core id.
std::pair<CorePState*, CorePStateTable*>* PStateEnumeratorTaly::pairOf(const CPUTopology& topology,
                                                                      TransitionDomainList& domains,
                                                                      const CorePState* pstate)
{
    const CorePStateTaly* taly = dynamic_cast<const CorePStateTaly*>(pstate);
    const CPU* cpu = taly ? taly->cpu() : nullptr;
    if (!cpu || !cpu->node)
        return nullptr;
    const CPUTopology::Nodes& nodes = topology.nodes();
    const auto node = std::find(nodes.begin(), nodes.end(), cpu->node);
    const size_t nodeAt = static_cast<size_t>(node - nodes.begin());
    if (node == nodes.end() || nodeAt >= domains.size())
        return nullptr;
    const CPUTopology::CPUs& cpus = cpu->node->cpus;
    // If the node lists only cores 1, 2 and 3, core 1 is found at place 0 and core 3 at place 2.
    const auto at = std::find(cpus.begin(), cpus.end(), cpu);
    const size_t cpuAt = static_cast<size_t>(at - cpus.begin());
    TransitionDomain& domain = domains[nodeAt];
    if (at == cpus.end() || cpuAt >= domain.size())
        return nullptr;
    return &domain[cpuAt];
}

static PStateEnumeratorTaly pstateEnumeratorTaly;

#include "pstates/PStateEnumeratorTaly.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "pstates/CorePStateTaly.h"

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
    for (CorePStateTable* table : tables) {
        if (!table || table->pstates.empty())
            continue;
        if (auto* pair = pairOf(*list, table->pstates.front()))
            pair->second = table;
    }
    for (CorePState* pstate : pstates) {
        if (auto* pair = pairOf(*list, pstate))
            pair->first = pstate;
    }
    return unlessEmpty(std::move(list));
}

std::pair<CorePState*, CorePStateTable*>* PStateEnumeratorTaly::pairOf(TransitionDomainList& domains,
                                                                      const CorePState* pstate)
{
    const CorePStateTaly* taly = dynamic_cast<const CorePStateTaly*>(pstate);
    const CPU* cpu = taly ? taly->cpu() : nullptr;
    if (!cpu || !cpu->node)
        return nullptr;
    const int nodeId = cpu->node->id;
    if (nodeId < 0 || static_cast<size_t>(nodeId) >= domains.size())
        return nullptr;
    TransitionDomain& domain = domains[static_cast<size_t>(nodeId)];
    if (cpu->coreId < 0 || static_cast<size_t>(cpu->coreId) >= domain.size())
        return nullptr;
    return &domain[static_cast<size_t>(cpu->coreId)];
}

static PStateEnumeratorTaly pstateEnumeratorTaly;

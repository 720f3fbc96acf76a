/*
 * Walks packages, then nodes, and fills one domain per package from either the CPUs or the compute
 * units, as the mode says. The CPU path uses the base class's helper and the compute-unit path the
 * local one; both throw when a P-state or table is missing. The list is held by a unique_ptr, so
 * such an exception frees the domains built so far.
 */
#include "pstates/PStateEnumeratorCadi.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/ComputeUnit.h"
#include "lowlevel/Node.h"
#include "lowlevel/Package.h"
#include "pstates/PStateEnumeratorException.h"

namespace {

void appendComputeUnit(TransitionDomain& domain, const ComputeUnit* unit,
                       const CorePStateTable::CorePStateTableList& tables,
                       const CorePState::CorePStateList& pstates, const std::string& hexId)
{
    // The first CPU stands for the whole unit. A unit without CPUs ends in the same exception as
    // one whose P-state or table is missing.
    const CPU* first = unit->cpus.empty() ? nullptr : unit->cpus.front();
    CorePState* pstate = first ? pstates.pstateForCPU(first) : nullptr;
    CorePStateTable* table = first ? tables.tableForCPU(first) : nullptr;
    if (!pstate || !table)
        throw PStateEnumeratorException("Could not find PState Table for Compute Unit (computeUnitID) " + hexId + "h");
    domain.push_back(std::make_pair(pstate, table));
}

} // namespace

PStateEnumeratorCadi::PStateEnumeratorCadi()
{
    registerFor(CPUFeatures::Cadi);
    registerFor(CPUFeatures::Mure);
}

TransitionDomainList* PStateEnumeratorCadi::enumerate(const CPUTopology& topology,
                                                      const CorePStateTable::CorePStateTableList& tables,
                                                      const CorePState::CorePStateList& pstates)
{
    std::unique_ptr<TransitionDomainList> list(new TransitionDomainList);
    for (const Package* package : topology.packages()) {
        // The domain is added empty and filled in place through back(), so pairs from all nodes of
        // the package gather in it.
        list->push_back(TransitionDomain());
        for (const Node* node : package->nodes) {
            if (m_computeUnitMode) {
                for (const ComputeUnit* unit : node->computeUnits)
                    appendComputeUnit(list->back(), unit, tables, pstates, hex(unit->id));
            } else {
                for (const CPU* cpu : node->cpus)
                    appendCPU(list->back(), cpu, tables, pstates);
            }
        }
        // A package that gave no pair leaves no empty domain behind.
        if (list->back().empty())
            list->pop_back();
    }
    return unlessEmpty(std::move(list));
}

static PStateEnumeratorCadi pstateEnumeratorCadi;

#ifndef VANTREL_PSTATES_PSTATEENUMERATOR_H
#define VANTREL_PSTATES_PSTATEENUMERATOR_H

#include "app/EnumeratorRegistry.h"
#include "lowlevel/CPUFeatures.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "pstates/TransitionDomainList.h"

#include <memory>
#include <string>

class CPU;
class CPUTopology;

// Forms the transition domains of the machine. One static instance per family group
// registers itself under its family values (see EnumeratorRegistry); forFamily finds it.
class PStateEnumerator : public EnumeratorRegistry<PStateEnumerator>
{
public:
    virtual ~PStateEnumerator();

    // A new list owned by the caller, or null when it would hold no domain. Throws
    // PStateEnumeratorException when a CPU (compute unit, node) lacks its blank P-state
    // or table; nothing is leaked then.
    virtual TransitionDomainList* enumerate(const CPUTopology& topology,
                                            const CorePStateTable::CorePStateTableList& tables,
                                            const CorePState::CorePStateList& pstates) = 0;

    // enumerate of the enumerator registered for the family; null when there is none.
    // Exceptions of enumerate pass to the caller.
    static TransitionDomainList* enumerateForFamily(CPUFeatures::Family family,
                                                    const CPUTopology& topology,
                                                    const CorePStateTable::CorePStateTableList& tables,
                                                    const CorePState::CorePStateList& pstates);

protected:
    PStateEnumerator() = default;

    // Appends the CPU's (blank P-state, table) pair; throws "Could not find PState Table
    // for CPU (APICID) <hex>h" when either is missing.
    static void appendCPU(TransitionDomain& domain, const CPU* cpu,
                          const CorePStateTable::CorePStateTableList& tables,
                          const CorePState::CorePStateList& pstates);
    // Lower-case hexadecimal without prefix, as the messages write ids.
    static std::string hex(int value);
    // The list for the caller, or null (and the list deleted) when it holds no domain.
    static TransitionDomainList* unlessEmpty(std::unique_ptr<TransitionDomainList> list);
};

#endif

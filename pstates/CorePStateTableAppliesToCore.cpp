/*
 * Matches a table to a CPU through the table's first P-state alone, as the predicate with which
 * tableForCPU searches its list.
 */
#include "pstates/CorePStateTableAppliesToCore.h"

#include "pstates/CorePState.h"
#include "pstates/CorePStateAppliesToCore.h"
#include "pstates/CorePStateTable.h"

CorePStateTableAppliesToCore::CorePStateTableAppliesToCore(const CPU* cpu)
    : m_cpu(cpu)
{
}

bool CorePStateTableAppliesToCore::operator()(const CorePStateTable* table) const
{
    if (!table || table->pstates.empty())
        return false;
    return CorePStateAppliesToCore(m_cpu)(table->pstates.front());
}

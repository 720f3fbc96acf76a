/*
 * Loops through its own copy of the index list, looking each index up in the core's table at the
 * call.
 */
#include "transition/PStateCustomOrderer.h"

#include "pstates/CorePStateTable.h"
#include "transition/CoreTransitioner.h"

PStateCustomOrderer::PStateCustomOrderer(const std::list<int>& indexes, CoreTransitioner* core)
    : m_indexes(indexes), m_position(m_indexes.begin()), m_core(core)
{
}

CorePState* PStateCustomOrderer::next()
{
    const CorePStateTable* table = m_core->pstateTable();
    if (m_indexes.empty() || !table || table->pstates.empty())
        return nullptr;
    const int index = *m_position;
    // Advancing after the read makes a list of 0 and 2 give 0, 2, 0.
    if (++m_position == m_indexes.end())
        m_position = m_indexes.begin();
    const std::vector<CorePState*>& pstates = table->pstates;
    // An index of -1 becomes 4294967295 here and so falls through to the last entry.
    if (static_cast<unsigned>(index) < pstates.size())
        return pstates[static_cast<unsigned>(index)];
    return pstates.back();
}

bool PStateCustomOrderer::canServe() const
{
    return !m_indexes.empty();
}

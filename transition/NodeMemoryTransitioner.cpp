/*
 * Reads a node's memory P-state through the driver into a holder that init() supplies; until then
 * current() and node() return null.
 */
#include "transition/NodeMemoryTransitioner.h"

#include "features/MemoryPState.h"
#include "features/MemoryPStateTable.h"
#include "transition/MemoryPStateTransitioner.h"

NodeMemoryTransitioner::NodeMemoryTransitioner(MemoryPStateTransitioner* driver)
    : m_driver(driver), m_holder(nullptr), m_table(nullptr), m_orderedSet(nullptr), m_lastState(nullptr)
{
}

MemoryPState* NodeMemoryTransitioner::init(MemoryPState* holder, MemoryPStateTable* table,
                                           MemoryPStateOrderedSet* orderedSet)
{
    m_holder = holder;
    m_table = table;
    m_orderedSet = orderedSet;
    if (m_holder && m_driver)
        m_driver->readCurrent(*m_holder);
    m_lastState = nullptr;
    if (m_table) {
        for (MemoryPState* pstate : *m_table) {
            // Frequency alone decides the match, and the first entry with it wins.
            if (m_holder && pstate->frequency() == m_holder->frequency()) {
                m_lastState = pstate;
                break;
            }
        }
        // With no match, or no holder, the first entry stands in; an empty table leaves null.
        if (!m_lastState && !m_table->empty())
            m_lastState = m_table->front();
    }
    return m_lastState;
}

MemoryPState* NodeMemoryTransitioner::current()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_holder || !m_driver)
        return nullptr;
    // The caller gets the shared holder itself, which the next call refills; a failed read gives
    // null.
    return m_driver->readCurrent(*m_holder) ? m_holder : nullptr;
}

const Node* NodeMemoryTransitioner::node() const
{
    return m_holder ? m_holder->node() : nullptr;
}

/*
 * Joins a driver to one node's holder, table and ordered set, all kept as pointers it does not
 * own.
 */
#ifndef VANTREL_TRANSITION_NODEMEMORYTRANSITIONER_H
#define VANTREL_TRANSITION_NODEMEMORYTRANSITIONER_H

#include <mutex>

class MemoryPState;
class MemoryPStateOrderedSet;
class MemoryPStateTable;
class MemoryPStateTransitioner;
struct Node;

// Reads one node's memory P-state for its column; memory P-states are never changed.
class NodeMemoryTransitioner
{
public:
    explicit NodeMemoryTransitioner(MemoryPStateTransitioner* driver);
    NodeMemoryTransitioner(const NodeMemoryTransitioner&) = delete;
    NodeMemoryTransitioner& operator=(const NodeMemoryTransitioner&) = delete;

    // Call before current(), which returns null while no holder is set.
    MemoryPState* init(MemoryPState* holder, MemoryPStateTable* table, MemoryPStateOrderedSet* orderedSet);
    MemoryPState* current();
    MemoryPStateTable* table() const { return m_table; }
    MemoryPStateOrderedSet* orderedSet() const { return m_orderedSet; }
    const Node* node() const;

private:
    MemoryPStateTransitioner* m_driver;
    // Scratch state the driver refills at each read, so values seen through current() last until
    // the next.
    MemoryPState* m_holder;
    MemoryPStateTable* m_table;
    MemoryPStateOrderedSet* m_orderedSet;
    MemoryPState* m_lastState;
    std::recursive_mutex m_mutex;
};

#endif

#ifndef VANTREL_TRANSITION_NODENBTRANSITIONER_H
#define VANTREL_TRANSITION_NODENBTRANSITIONER_H

#include "transition/NBPStateTransitionThread.h"

#include <mutex>
#include <string>

class NBPState;
class NBPStateOrderedSet;
class NBPStateTable;
class NBPStateTransitioner;
class NBPStateTransitionOrderer;
class PStateTransitionSynchronizer;
struct Node;

// Controls one node's NB P-state: serialises requests from the GUI, the node's thread and
// the core threads that make the NB follow them, and steps through the shared NB order.
class NodeNBTransitioner
{
public:
    explicit NodeNBTransitioner(NBPStateTransitioner* driver);
    ~NodeNBTransitioner();
    NodeNBTransitioner(const NodeNBTransitioner&) = delete;
    NodeNBTransitioner& operator=(const NodeNBTransitioner&) = delete;

    NBPState* init(NBPState* holder, NBPStateTable* table, NBPStateOrderedSet* orderedSet);
    NBPState* current();
    bool transitionTo(NBPState* target);
    NBPState* nextUp();
    NBPState* nextDown();

    // Why the node's NB thread cannot start now (empty when it can): the previous run may
    // still be ending right after a stop.
    std::string startRefusal() const;
    // True when the node's NB thread started; false when startRefusal() refuses or the
    // thread does not start.
    bool start(PStateTransitionSynchronizer* synchronizer);
    void stop();
    void setOrderer(NBPStateTransitionOrderer* orderer);
    void setDelay(int ms);

    const Node* node() const;
    NBPStateTable* table() const { return m_table; }
    NBPStateOrderedSet* orderedSet() const { return m_orderedSet; }
    NBPStateTransitionThread& thread() { return m_thread; }
    std::recursive_mutex& mutex() { return m_mutex; }

private:
    NBPState* tableEntryFor(const NBPState* element) const;
    NBPState* step(bool up);

    NBPStateTransitioner* m_driver;
    NBPStateTransitionThread m_thread;
    NBPState* m_holder;
    NBPStateTable* m_table;
    NBPStateOrderedSet* m_orderedSet;
    NBPStateTransitionOrderer* m_orderer;
    NBPState* m_lastTarget;
    std::recursive_mutex m_mutex;
};

#endif

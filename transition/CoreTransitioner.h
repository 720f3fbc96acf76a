#ifndef VANTREL_TRANSITION_CORETRANSITIONER_H
#define VANTREL_TRANSITION_CORETRANSITIONER_H

#include "transition/PStateTransitionThread.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CorePState;
class PState;
class CorePStateTable;
class CorePStateTransitioner;
class PStateOrderedSet;
class PStateTransitionOrderer;
class PStateTransitionSynchronizer;
struct CPU;

// Controls the P-state of one (blank P-state, table) pair of a transition domain: answers
// the current, next, first and last selectable states and moves the core through the
// shared driver. Requests from the GUI thread and from the core's worker thread are
// serialised by one recursive mutex, so transitions never overlap on a core.
class CoreTransitioner
{
public:
    explicit CoreTransitioner(CorePStateTransitioner* driver);
    // Stops and joins the worker before the orderer it uses goes.
    ~CoreTransitioner();
    CoreTransitioner(const CoreTransitioner&) = delete;
    CoreTransitioner& operator=(const CoreTransitioner&) = delete;

    void init(CorePState* holder, CorePStateTable* table, PStateOrderedSet* orderedSet);
    void setMode(bool automatic);
    bool isAutomatic() const { return m_automatic; }
    void recount();

    CorePState* current();
    // The core's state for a display, without waiting for a transition in progress: read
    // from the core when nothing holds it, else a copy of the state its last transition
    // confirmed. Null when neither is known (the display keeps what it showed).
    std::unique_ptr<CorePState> currentWithoutWaiting();
    bool transitionTo(CorePState* target);
    CorePState* nextUp();
    CorePState* nextDown();
    CorePState* first();
    CorePState* last();
    // The i-th selectable P-state in table order (i clamped to the last one); null when
    // the core has no selectable P-state.
    CorePState* pstateAt(int i);
    int selectableCount() const { return m_selectableCount; }
    // The last target requested, or the state found current by init().
    CorePState* lastTarget();

    // Empty when a run of this core can start; otherwise why it cannot (for the
    // "Vantrel Warning" box): no selectable P-state, no orderer, an orderer that could
    // never give a target, or a previous run of the core that has not ended.
    std::string startRefusal() const;
    // True when the core's thread started; false when startRefusal() refuses the run or
    // the thread could not start.
    bool start(PStateTransitionSynchronizer* synchronizer);
    void stop();
    void setOrderer(PStateTransitionOrderer* orderer);
    PStateTransitionOrderer* orderer() const { return m_orderer; }
    void setSyncDelay(int ms);
    void setDelay(int ms);

    PStateTransitionThread& thread() { return m_thread; }
    const std::vector<const CPU*>* cpus() const;
    CorePStateTable* pstateTable() const { return m_table; }
    PStateOrderedSet* orderedSet() const { return m_orderedSet; }
    CorePStateTransitioner* driver() const { return m_driver; }
    // The transitioner's own mutex; hold it around several calls that must be atomic.
    std::recursive_mutex& mutex() { return m_mutex; }

private:
    bool isSelectable(const CorePState* pstate) const;
    CorePState* tableEntryFor(const PState* element) const;
    CorePState* firstSelectableInTable() const;
    CorePState* step(bool up);
    void prepareRing();
    int positionOf(const PState* pstate) const;
    void confirm(const CorePState* pstate);

    bool m_automatic;
    int m_selectableCount;
    CorePStateTransitioner* m_driver;
    PStateTransitionThread m_thread;
    CorePState* m_holder;
    CorePStateTable* m_table;
    PStateOrderedSet* m_orderedSet;
    PStateTransitionOrderer* m_orderer;
    CorePState* m_lastTarget;
    std::recursive_mutex m_mutex;
    // The ordered set seen from this core, derived once per table load or mode change, so that
    // choosing the next target compares no keys: per element of the set, the selectable entry
    // of this core's table it stands for (or null) and the positions of the next ones up and
    // down; per table entry, its element's position. A stepped-to target keeps its position.
    struct RingPosition
    {
        CorePState* entry;
        int up;   // -1: nothing selectable
        int down;
    };
    std::vector<const PState*> m_elements;
    std::vector<RingPosition> m_ring;
    std::vector<std::pair<const CorePState*, int>> m_positions;
    bool m_ringValid;
    int m_lastPosition; // m_ring position of m_lastTarget when known, else -1
    CorePState* m_pendingTarget; // the last step's answer and its position
    int m_pendingPosition;
    // The table entry the last transition confirmed (null after a failure); a leaf lock, held
    // only to store or copy it, so a reader never waits for the core's work.
    const CorePState* m_confirmed;
    std::mutex m_confirmedMutex;
};

#endif

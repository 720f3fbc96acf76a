/*
 * Moves one node's NB P-state through a driver and works out the next target for the orderers.
 * init() looks for the table entry that matches the hardware, transitionTo() records each new
 * target, and step() walks the ordered set from that target to a P-state this node's table also
 * holds. One recursive mutex covers reading, changing and stepping. The worker thread gets its
 * orderer, synchronizer and delay from here.
 */
#include "transition/NodeNBTransitioner.h"

#include "features/NBPState.h"
#include "features/NBPStateTable.h"
#include "lowlevel/Node.h"
#include "transition/NBPStateOrderedSet.h"
#include "transition/NBPStateTransitionOrderer.h"
#include "transition/NBPStateTransitioner.h"
#include "transition/PStateOrder.h"

namespace {
// NB P-states match by frequency and voltage key, never by identity: the shared set holds
// one representative per pair, which may belong to another node.
bool matches(const NBPState* a, const NBPState* b)
{
    // Comparing keys rather than doubles makes voltages equal once they agree when truncated to
    // four decimals; a null on either side never matches.
    return a && b && a->frequency() == b->frequency()
           && PStateOrder::voltageKey(a->voltage()) == PStateOrder::voltageKey(b->voltage());
}
}

NodeNBTransitioner::NodeNBTransitioner(NBPStateTransitioner* driver)
    : m_driver(driver), m_thread(this), m_holder(nullptr), m_table(nullptr),
      m_orderedSet(nullptr), m_orderer(nullptr), m_lastTarget(nullptr)
{
}

NodeNBTransitioner::~NodeNBTransitioner()
{
    // The worker must end first, because it may still be asking the orderer that is deleted below.
    m_thread.stopAndWait();
    m_thread.setOrderer(nullptr);
    delete m_orderer;
}

NBPState* NodeNBTransitioner::init(NBPState* holder, NBPStateTable* table, NBPStateOrderedSet* orderedSet)
{
    m_holder = holder;
    m_table = table;
    m_orderedSet = orderedSet;
    if (m_holder && m_driver)
        m_driver->readCurrent(*m_holder);
    m_lastTarget = nullptr;
    if (m_table) {
        for (NBPState* pstate : *m_table) {
            if (matches(pstate, m_holder)) {
                m_lastTarget = pstate;
                break;
            }
        }
        if (!m_lastTarget && !m_table->empty())
            m_lastTarget = m_table->front();
    }
    return m_lastTarget;
}

NBPState* NodeNBTransitioner::current()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_holder || !m_driver)
        return nullptr;
    return m_driver->readCurrent(*m_holder) ? m_holder : nullptr;
}

bool NodeNBTransitioner::transitionTo(NBPState* target)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Recorded before the driver is asked, so a failed request still moves the point from which
    // step() goes on; a null target clears it.
    m_lastTarget = target;
    if (!target || !m_driver)
        return false;
    return m_driver->transition(*target, false);
}

NBPState* NodeNBTransitioner::tableEntryFor(const NBPState* element) const
{
    for (NBPState* pstate : *m_table) {
        if (matches(pstate, element))
            return pstate;
    }
    return nullptr;
}

NBPState* NodeNBTransitioner::step(bool up)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_table || m_table->empty() || !m_orderedSet || m_orderedSet->empty())
        return nullptr;
    NBPStateOrderedSet::iterator start = m_orderedSet->end();
    for (NBPStateOrderedSet::iterator it = m_orderedSet->begin(); it != m_orderedSet->end(); ++it) {
        if (matches(*it, m_lastTarget)) {
            start = it;
            break;
        }
    }
    // A last target that is null or absent from the set restarts stepping at the table's first
    // entry.
    if (start == m_orderedSet->end())
        return m_table->front();
    NBPStateOrderedSet::iterator position = start;
    do {
        if (up) {
            // Up moves toward the beginning of the set. At the first of three elements, position
            // goes to end() and the decrement lands on the third.
            if (position == m_orderedSet->begin())
                position = m_orderedSet->end();
            --position;
        } else {
            ++position;
            if (position == m_orderedSet->end())
                position = m_orderedSet->begin();
        }
        // Elements without an entry in this node's table are skipped. The start is tested last, so
        // a node with one usable P-state gets it again.
        if (NBPState* entry = tableEntryFor(*position))
            return entry;
    } while (position != start);
    return nullptr;
}

NBPState* NodeNBTransitioner::nextUp()
{
    return step(true);
}

NBPState* NodeNBTransitioner::nextDown()
{
    return step(false);
}

std::string NodeNBTransitioner::startRefusal() const
{
    if (!m_thread.isRunning())
        return std::string();
    const Node* own = node();
    return "The transition test cannot start: the previous NB run of node " + std::to_string(own ? own->id : 0)
           + " has not ended.";
}

// The synchronizer is handed over only to a thread that is not running, since a running
// one still reads its own.
bool NodeNBTransitioner::start(PStateTransitionSynchronizer* synchronizer)
{
    if (!startRefusal().empty())
        return false;
    m_thread.setSynchronizer(synchronizer);
    return m_thread.start(QThread::InheritPriority);
}

void NodeNBTransitioner::stop()
{
    m_thread.stop();
}

void NodeNBTransitioner::setOrderer(NBPStateTransitionOrderer* orderer)
{
    // The orderer is owned here; without this check, setting the same one again would delete it
    // while it is still in use.
    if (orderer == m_orderer)
        return;
    delete m_orderer;
    m_orderer = orderer;
    m_thread.setOrderer(orderer);
}

void NodeNBTransitioner::setDelay(int ms)
{
    m_thread.setDelay(ms);
}

const Node* NodeNBTransitioner::node() const
{
    return m_holder ? m_holder->node() : nullptr;
}

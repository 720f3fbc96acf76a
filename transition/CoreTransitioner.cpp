#include "transition/CoreTransitioner.h"

#include "lowlevel/CPU.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "transition/CorePStateTransitioner.h"
#include "transition/PStateOrderedSet.h"
#include "transition/PStateTransitionOrderer.h"
#include "transition/SamePState.h"

CoreTransitioner::CoreTransitioner(CorePStateTransitioner* driver)
    : m_automatic(false),
      m_selectableCount(0),
      m_driver(driver),
      m_thread(this),
      m_holder(nullptr),
      m_table(nullptr),
      m_orderedSet(nullptr),
      m_orderer(nullptr),
      m_lastTarget(nullptr)
{
}

CoreTransitioner::~CoreTransitioner()
{
    m_thread.stopAndWait();
    m_thread.setOrderer(nullptr);
    delete m_orderer;
}

void CoreTransitioner::init(CorePState* holder, CorePStateTable* table, PStateOrderedSet* orderedSet)
{
    m_holder = holder;
    m_table = table;
    m_orderedSet = orderedSet;
    if (m_holder && m_driver)
        m_driver->readCurrent(*m_holder);
    m_lastTarget = nullptr;
    if (m_table) {
        for (CorePState* pstate : m_table->pstates) {
            if (SamePState::same(pstate, m_holder)) {
                m_lastTarget = pstate;
                break;
            }
        }
        if (!m_lastTarget && !m_table->pstates.empty())
            m_lastTarget = m_table->pstates.front();
    }
    recount();
}

void CoreTransitioner::setMode(bool automatic)
{
    m_automatic = automatic;
    recount();
}

void CoreTransitioner::recount()
{
    m_selectableCount = 0;
    if (!m_table)
        return;
    for (const CorePState* pstate : m_table->pstates) {
        if (isSelectable(pstate))
            ++m_selectableCount;
    }
}

bool CoreTransitioner::isSelectable(const CorePState* pstate) const
{
    return m_automatic || !pstate->isBoosted();
}

CorePState* CoreTransitioner::current()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_holder || !m_driver)
        return nullptr;
    return m_driver->readCurrent(*m_holder) ? m_holder : nullptr;
}

bool CoreTransitioner::transitionTo(CorePState* target)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_lastTarget = target;
    if (!target || !m_driver)
        return false;
    return m_driver->transition(*target, false);
}

CorePState* CoreTransitioner::lastTarget()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_lastTarget;
}

CorePState* CoreTransitioner::tableEntryFor(const PState* element) const
{
    for (CorePState* pstate : m_table->pstates) {
        if (SamePState::same(pstate, element))
            return pstate;
    }
    return nullptr;
}

CorePState* CoreTransitioner::firstSelectableInTable() const
{
    for (CorePState* pstate : m_table->pstates) {
        if (isSelectable(pstate))
            return pstate;
    }
    return nullptr;
}

// Walks the set from the last target's element, wrapping at either end, until it meets a
// selectable entry of this core's table; the starting element is the last candidate.
CorePState* CoreTransitioner::step(bool up)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_table || !m_orderedSet || m_orderedSet->empty())
        return nullptr;
    PStateOrderedSet::iterator start = m_orderedSet->end();
    for (PStateOrderedSet::iterator it = m_orderedSet->begin(); it != m_orderedSet->end(); ++it) {
        if (SamePState::same(*it, m_lastTarget)) {
            start = it;
            break;
        }
    }
    if (start == m_orderedSet->end())
        return firstSelectableInTable();
    PStateOrderedSet::iterator position = start;
    do {
        if (up) {
            if (position == m_orderedSet->begin())
                position = m_orderedSet->end();
            --position;
        } else {
            ++position;
            if (position == m_orderedSet->end())
                position = m_orderedSet->begin();
        }
        CorePState* entry = tableEntryFor(*position);
        if (entry && isSelectable(entry))
            return entry;
    } while (position != start);
    return nullptr;
}

CorePState* CoreTransitioner::nextUp()
{
    return step(true);
}

CorePState* CoreTransitioner::nextDown()
{
    return step(false);
}

CorePState* CoreTransitioner::first()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_table || !m_orderedSet)
        return nullptr;
    for (PState* element : *m_orderedSet) {
        CorePState* entry = tableEntryFor(element);
        if (entry && isSelectable(entry))
            return entry;
    }
    return nullptr;
}

CorePState* CoreTransitioner::last()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_table || !m_orderedSet)
        return nullptr;
    for (PStateOrderedSet::reverse_iterator it = m_orderedSet->rbegin(); it != m_orderedSet->rend(); ++it) {
        CorePState* entry = tableEntryFor(*it);
        if (entry && isSelectable(entry))
            return entry;
    }
    return nullptr;
}

CorePState* CoreTransitioner::pstateAt(int i)
{
    if (!m_table || m_selectableCount <= 0)
        return nullptr;
    if (i >= m_selectableCount)
        i = m_selectableCount - 1;
    if (i < 0)
        i = 0;
    int seen = 0;
    for (CorePState* pstate : m_table->pstates) {
        if (!isSelectable(pstate))
            continue;
        if (seen == i)
            return pstate;
        ++seen;
    }
    return nullptr;
}

std::string CoreTransitioner::startRefusal() const
{
    const std::vector<const CPU*>* list = cpus();
    const std::string core = "core " + std::to_string(list && !list->empty() ? list->front()->apicId : -1);
    if (m_selectableCount <= 0)
        return "The transition test cannot start: " + core + " has no selectable P-state.";
    if (!m_orderer)
        return "The transition test cannot start: " + core + " has no transition order.";
    if (!m_orderer->canServe())
        return "The transition test cannot start: the transition order of " + core
               + " has no P-state to go to (an empty custom list or nothing to choose from).";
    if (m_thread.isRunning())
        return "The transition test cannot start: the previous run of " + core + " has not ended.";
    return std::string();
}

// A core that could never be given a target does not start; callers ask startRefusal()
// first to tell the user why. The synchronizer is handed over only to a thread that is
// not running, since a running one still reads its own.
bool CoreTransitioner::start(PStateTransitionSynchronizer* synchronizer)
{
    if (!startRefusal().empty())
        return false;
    m_thread.setSynchronizer(synchronizer);
    return m_thread.start(QThread::InheritPriority);
}

void CoreTransitioner::stop()
{
    m_thread.stop();
}

void CoreTransitioner::setOrderer(PStateTransitionOrderer* orderer)
{
    if (orderer == m_orderer)
        return;
    delete m_orderer;
    m_orderer = orderer;
    m_thread.setOrderer(orderer);
}

void CoreTransitioner::setSyncDelay(int ms)
{
    m_thread.setSyncDelay(ms);
}

void CoreTransitioner::setDelay(int ms)
{
    m_thread.setDelay(ms);
}

const std::vector<const CPU*>* CoreTransitioner::cpus() const
{
    return m_holder ? &m_holder->cpus() : nullptr;
}

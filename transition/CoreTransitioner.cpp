/*
 * Steers one core through its P-states: it remembers the last requested target, finds that
 * target's neighbours in the ordered set and passes requests to the driver. init() supplies the
 * holder, table and set, and recount() discards everything derived from them. step() rebuilds the
 * ring when needed and only proposes a state; transitionTo() makes it the last target, from which
 * the next step starts. The orderer is owned and deleted here, while the driver, holder, table and
 * set are borrowed and must outlive their use.
 */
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
      m_lastTarget(nullptr),
      m_confirmed(nullptr),
      m_ringValid(false),
      m_lastPosition(-1),
      m_pendingTarget(nullptr),
      m_pendingPosition(-1)
{
}

CoreTransitioner::~CoreTransitioner()
{
    m_thread.stopAndWait();
    // The thread member is destroyed only after this body, so its pointer is cleared before the
    // orderer is deleted.
    m_thread.setOrderer(nullptr);
    delete m_orderer;
}

void CoreTransitioner::init(CorePState* holder, CorePStateTable* table, PStateOrderedSet* orderedSet)
{
    m_holder = holder;
    m_table = table;
    m_orderedSet = orderedSet;
    // The result is not checked: after a failed read the search below compares whatever the holder
    // contains.
    if (m_holder && m_driver)
        m_driver->readCurrent(*m_holder);
    m_lastTarget = nullptr;
    confirm(nullptr);
    if (m_table) {
        for (CorePState* pstate : m_table->pstates) {
            if (SamePState::same(pstate, m_holder)) {
                m_lastTarget = pstate;
                break;
            }
        }
        // With no match the front entry becomes the starting point for stepping, though the core
        // is not known to be in it.
        if (!m_lastTarget && !m_table->pstates.empty())
            m_lastTarget = m_table->pstates.front();
    }
    // Comes last because it counts the entries of the table set above.
    recount();
}

void CoreTransitioner::setMode(bool automatic)
{
    m_automatic = automatic;
    recount();
}

// Must run after each change of mode or table, since both decide what is selectable. The ring is
// only marked stale here; the next step() rebuilds it.
void CoreTransitioner::recount()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_ringValid = false;
    m_lastPosition = -1;
    m_pendingTarget = nullptr;
    m_selectableCount = 0;
    // The count stays 0 without a table, which makes pstateAt() return null and startRefusal()
    // refuse.
    if (!m_table)
        return;
    for (const CorePState* pstate : m_table->pstates) {
        if (isSelectable(pstate))
            ++m_selectableCount;
    }
}

// Boosted states count in automatic mode only: a table of one boosted and four other states has 4
// selectable entries in manual mode and 5 in automatic mode.
bool CoreTransitioner::isSelectable(const CorePState* pstate) const
{
    return m_automatic || !pstate->isBoosted();
}

CorePState* CoreTransitioner::current()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_holder || !m_driver)
        return nullptr;
    // The result is the holder itself, overwritten by the next read; a caller that needs a lasting
    // value has to clone it.
    return m_driver->readCurrent(*m_holder) ? m_holder : nullptr;
}

bool CoreTransitioner::transitionTo(CorePState* target)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Compared before m_lastTarget is overwritten. A repeated target keeps its position, the state
    // step() just proposed takes the pending one, and any other gets -1, so that the next step()
    // looks it up.
    if (target != m_lastTarget)
        m_lastPosition = target && target == m_pendingTarget ? m_pendingPosition : -1;
    // Recorded even if the transition fails, so stepping continues from the state asked for, not
    // from the one reached.
    m_lastTarget = target;
    if (!target || !m_driver)
        return false;
    const bool ok = m_driver->transition(*target, false);
    confirm(ok ? target : nullptr);
    return ok;
}

std::unique_ptr<CorePState> CoreTransitioner::currentWithoutWaiting()
{
    // The mutex is recursive, so current() can lock it again. The copy is made while the lock is
    // held, because another thread could otherwise refill the holder meanwhile.
    std::unique_lock<std::recursive_mutex> lock(m_mutex, std::try_to_lock);
    if (lock.owns_lock()) {
        CorePState* read = current();
        return std::unique_ptr<CorePState>(read ? read->clone() : nullptr);
    }
    // Reached only when another thread holds the core. Cloning under the guard keeps confirm()
    // from replacing the pointer halfway.
    std::lock_guard<std::mutex> guard(m_confirmedMutex);
    return std::unique_ptr<CorePState>(m_confirmed ? m_confirmed->clone() : nullptr);
}

void CoreTransitioner::confirm(const CorePState* pstate)
{
    std::lock_guard<std::mutex> guard(m_confirmedMutex);
    m_confirmed = pstate;
}

CorePState* CoreTransitioner::lastTarget()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_lastTarget;
}

// Compares with SamePState instead of by pointer, and the first match in table order wins. m_table
// must not be null; the callers check it.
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

// Derives the ring from the set and the table once; the walk below is the one step() used to
// make on every call: from an element, wrapping at either end, to the next element that has a
// selectable entry in this core's table, the starting element being the last candidate.
void CoreTransitioner::prepareRing()
{
    if (m_ringValid)
        return;
    m_lastPosition = -1;
    m_pendingTarget = nullptr;
    m_elements.assign(m_orderedSet->begin(), m_orderedSet->end());
    const int n = static_cast<int>(m_elements.size());
    m_ring.assign(static_cast<size_t>(n), RingPosition{nullptr, -1, -1});
    for (int i = 0; i < n; ++i) {
        CorePState* entry = tableEntryFor(m_elements[static_cast<size_t>(i)]);
        // An element without an entry in this table, or with one the mode excludes, stays in the
        // ring as a null that the walks skip.
        m_ring[static_cast<size_t>(i)].entry = entry && isSelectable(entry) ? entry : nullptr;
    }
    for (int i = 0; i < n; ++i) {
        // Up means towards the front of the set. With three elements and only the middle one not
        // selectable, up from 2 skips 1 and gives 0, and up from 0 wraps to 2. At k = n the walk
        // is back at i itself.
        for (int k = 1; k <= n && m_ring[static_cast<size_t>(i)].up < 0; ++k) {
            // In C++ the remainder of a negative number is not positive, hence the added n: for i
            // = 0, k = 1, n = 4 it is (-1 + 4) % 4 = 3.
            const int position = ((i - k) % n + n) % n;
            if (m_ring[static_cast<size_t>(position)].entry)
                m_ring[static_cast<size_t>(i)].up = position;
        }
        for (int k = 1; k <= n && m_ring[static_cast<size_t>(i)].down < 0; ++k) {
            const int position = (i + k) % n;
            if (m_ring[static_cast<size_t>(position)].entry)
                m_ring[static_cast<size_t>(i)].down = position;
        }
    }
    m_positions.clear();
    // Entries that are not selectable are recorded too, since the last target may be one after a
    // mode change; -1 marks an entry that the set lacks.
    for (const CorePState* pstate : m_table->pstates) {
        int position = -1;
        for (int i = 0; i < n && position < 0; ++i) {
            if (SamePState::same(m_elements[static_cast<size_t>(i)], pstate))
                position = i;
        }
        m_positions.emplace_back(pstate, position);
    }
    m_ringValid = true;
}

// The element of the set that matches a P-state: found by identity for the table's own
// entries, by its keys only for anything else.
int CoreTransitioner::positionOf(const PState* pstate) const
{
    if (!pstate)
        return -1;
    // A known entry returns its stored position even when that is -1, without comparing keys
    // again.
    for (const auto& known : m_positions) {
        if (known.first == pstate)
            return known.second;
    }
    for (size_t i = 0; i < m_elements.size(); ++i) {
        if (SamePState::same(m_elements[i], pstate))
            return static_cast<int>(i);
    }
    return -1;
}

CorePState* CoreTransitioner::step(bool up)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_table || !m_orderedSet || m_orderedSet->empty())
        return nullptr;
    // Only sizes are compared, so a change that keeps both sizes needs init() or recount() to drop
    // the ring.
    if (m_ringValid && (m_elements.size() != m_orderedSet->size() || m_positions.size() != m_table->pstates.size()))
        m_ringValid = false; // the set or the table changed without a new init
    prepareRing();
    if (m_lastPosition < 0)
        m_lastPosition = positionOf(m_lastTarget);
    // The last target is null or not in the set, so there is no place to step from and the
    // direction is ignored.
    if (m_lastPosition < 0)
        return firstSelectableInTable();
    const RingPosition& here = m_ring[static_cast<size_t>(m_lastPosition)];
    const int next = up ? here.up : here.down;
    // Happens only when no element is selectable; if the current one is the sole candidate, it is
    // returned itself.
    if (next < 0)
        return nullptr;
    CorePState* entry = m_ring[static_cast<size_t>(next)].entry;
    // The caller usually goes there next; keep its position for that target.
    m_pendingPosition = next;
    m_pendingTarget = entry;
    return entry;
}

CorePState* CoreTransitioner::nextUp()
{
    return step(true);
}

CorePState* CoreTransitioner::nextDown()
{
    return step(false);
}

// Searches the set directly instead of using the ring, so it leaves the stepping position and the
// pending target alone.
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
    // Same search as first(), from the back of the set.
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
    // With three selectable states, i = 7 becomes 2 and i = -1 becomes 0.
    if (i >= m_selectableCount)
        i = m_selectableCount - 1;
    if (i < 0)
        i = 0;
    int seen = 0;
    for (CorePState* pstate : m_table->pstates) {
        if (!isSelectable(pstate))
            continue;
        // seen numbers the selectable entries only: with a boosted entry at the front in manual
        // mode, i = 0 gives the second table entry.
        if (seen == i)
            return pstate;
        ++seen;
    }
    return nullptr;
}

std::string CoreTransitioner::startRefusal() const
{
    const std::vector<const CPU*>* list = cpus();
    // The message says "core -1" when there is no holder or its CPU list is empty.
    const std::string core = "core " + std::to_string(list && !list->empty() ? list->front()->apicId : -1);
    // Without the count no software P-state number says which hardware P-state it reaches.
    if (m_table && !m_table->boostStateCountRead())
        return "The transition test cannot start: the number of boosted P-states of " + core
               + " (D18F4x15C) could not be read.";
    if (m_selectableCount <= 0)
        return "The transition test cannot start: " + core + " has no selectable P-state.";
    if (!m_orderer)
        return "The transition test cannot start: " + core + " has no transition order.";
    // Relies on the null check just above.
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

// The destructor uses stopAndWait() instead. After this call start() keeps refusing for as long as
// the thread reports that it is running.
void CoreTransitioner::stop()
{
    m_thread.stop();
}

// Takes ownership of the orderer; null is accepted and makes startRefusal() refuse.
void CoreTransitioner::setOrderer(PStateTransitionOrderer* orderer)
{
    // Without this return, setting the same orderer again would delete the object being installed.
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

// The pointer leads into the holder, so it is valid no longer than the holder is.
const std::vector<const CPU*>* CoreTransitioner::cpus() const
{
    return m_holder ? &m_holder->cpus() : nullptr;
}

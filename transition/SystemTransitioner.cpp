/*
 * Builds and drives the transition test of a whole system: blank P-states are paired with tables,
 * each pair gets a controller, and similar chains serve the NB and memory P-states. Controllers
 * are matched to pairs by position, so reloaded core tables are accepted only when their pairs
 * line up with the existing controllers. A run goes from executeAll() to stopAll(), which ends the
 * threads before it looks at their logs. The object owns lists, drivers, controllers and
 * synchronizer, and after a swap of lists the controllers must be initialised again.
 */
#include "transition/SystemTransitioner.h"

#include "app/FamilyFactory.h"
#include "app/LogStream.h"
#include "app/SystemFamily.h"
#include "features/MemoryPStateEnumeratorException.h"
#include "features/MemoryPStateTableListFactoryParam.h"
#include "features/NBPStateEnumeratorException.h"
#include "features/NBPStateTableListFactoryParam.h"
#include "lowlevel/CPU.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/FileReplacement.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/PStateEnumerator.h"
#include "pstates/PStateEnumeratorException.h"
#include "pstates/PStatePrinter.h"
#include "pstates/PStateStartupRecord.h"
#include "transition/CorePStateTransitioner.h"
#include "transition/CoreTransitioner.h"
#include "transition/MemoryPStateOrderedSet.h"
#include "transition/MemoryPStateTransitioner.h"
#include "transition/NBPStateOrderedSet.h"
#include "transition/NBPStateTransitioner.h"
#include "transition/NodeMemoryTransitioner.h"
#include "transition/NodeNBTransitioner.h"
#include "transition/PStateOrderedSet.h"
#include "transition/PStateTransitionSynchronizer.h"
#include "transition/RegisterBackup.h"
#include "transition/TransitionLogsException.h"

#include <QDir>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <sstream>

namespace {

void debugLine(const wchar_t* text)
{
    logDebug << text << std::flush;
}

// The NB and memory parts use their lists in the active-states mode.
constexpr int ACTIVE_STATES = 0;
constexpr int ALL_STATES = 2;
constexpr int ORDER_MODE_0 = 0;

// Makes the product for this system's family; the accessor both identifies the system and is
// passed to the maker. Null means there is none, which some callers accept (register backup, NB
// and memory drivers) and others turn into an exception. The caller owns the result.
template <class Product>
Product* createFor(SystemAccessor* accessor)
{
    return FamilyFactory<Product, SystemAccessor>::createForSystem(*accessor, *accessor);
}

// -1 stands for a core without CPUs, here and in the overload for pairs, so that refusalToReuse()
// can compare the two results directly.
int firstApicId(CoreTransitioner* core)
{
    const std::vector<const CPU*>* cpus = core->cpus();
    return cpus && !cpus->empty() ? cpus->front()->apicId : -1;
}

int firstApicId(const std::pair<CorePState*, CorePStateTable*>& pair)
{
    if (!pair.first || pair.first->cpus().empty() || !pair.first->cpus().front())
        return -1;
    return pair.first->cpus().front()->apicId;
}

// A domain pair without its blank P-state or its table (the Taly enumerator keeps such pairs
// for CPUs no table reached) cannot drive a core: it is left out, and so is a domain that
// keeps no pair.
void dropIncompletePairs(TransitionDomainList& domains)
{
    for (size_t d = 0; d < domains.size(); ++d) {
        TransitionDomain& domain = domains[d];
        // Walked from the back, so that an erase shifts only pairs already looked at and k in the
        // log line is still the original position. Emptied domains are removed after the outer
        // loop, which keeps d original as well.
        for (size_t k = domain.size(); k-- > 0;) {
            if (domain[k].first && domain[k].second)
                continue;
            logDebug << L"Leaving out pair " << k << L" of transition domain " << d << L": "
                     << (domain[k].second ? L"no blank PState" : L"no PState Table") << std::flush;
            domain.erase(domain.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    domains.erase(std::remove_if(domains.begin(), domains.end(),
                                 [](const TransitionDomain& domain) { return domain.empty(); }),
                  domains.end());
}

// A table read from the P-state or fused registers that lacks a register it could not read
// does not show what the hardware holds: the whole load fails, as its source does. (Firmware
// tables leave such a P-state out, as they leave out a malformed entry.)
bool missesUnreadRegister(const CorePStateTable::CorePStateTableList& tables)
{
    for (const CorePStateTable* table : tables) {
        const bool fromRegisters = table->source == CorePStateTable::Msr || table->source == CorePStateTable::Fused;
        if (!fromRegisters || !table->missesUnreadRegister())
            continue;
        const std::string word = CorePStateTable::sourceWord(table->source);
        const CorePState* first = table->pstates.empty() ? nullptr : table->pstates.front();
        // The CPU named comes from the first P-state the table still holds; a table left with
        // none, or whose first one has no CPU, is reported as CPU -1.
        const CPU* cpu = first && !first->cpus().empty() ? first->cpus().front() : nullptr;
        logWarn << L"P-state tables not loaded from \"" << std::wstring(word.begin(), word.end())
                << L"\": a P-state register of CPU " << (cpu ? cpu->apicId : -1) << L" could not be read"
                << std::flush;
        return true;
    }
    return false;
}

} // namespace

SystemTransitioner::SystemTransitioner(SystemAccessor* accessor, CorePStateTable::Source source)
    : m_accessor(accessor),
      m_backup(nullptr),
      m_tables(nullptr),
      m_blanks(nullptr),
      m_domains(nullptr),
      m_orderedSet(nullptr),
      m_driver(nullptr),
      m_synchronizer(nullptr),
      m_logs(this),
      m_loggedRun(false),
      m_sortMode(0),
      m_nbDriver(nullptr),
      m_nbBlanks(nullptr),
      m_nbTables(nullptr),
      m_nbGroups(nullptr),
      m_nbOrderedSet(nullptr),
      m_memoryDriver(nullptr),
      m_memoryBlanks(nullptr),
      m_memoryTables(nullptr),
      m_memoryGroups(nullptr),
      m_memoryOrderedSet(nullptr)
{
    try {
        m_backup = createFor<RegisterBackup>(m_accessor);
        if (m_backup) {
            debugLine(L"Backing up registers");
            m_backup->backup();
        }
        // Taken with the backup, before anything is written: a save keeps a cap the firmware set.
        m_startup.reset(new PStateStartupRecord(*m_accessor));
        debugLine(L"Creating PStateTransitioner");
        m_driver = createFor<CorePStateTransitioner>(m_accessor);
        if (!m_driver)
            throw SystemTransitionerException("Could not create PStateTransitioner. CPU may be unsupported.");
        debugLine(L"Creating blank PStates");
        m_blanks = createFor<CorePState::CorePStateList>(m_accessor);
        if (!m_blanks)
            throw SystemTransitionerException("Could not create blank PStates. CPU may be unsupported");
        debugLine(L"Creating PStateTables");
        m_tables = FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
            *m_accessor, CorePStateTableListFactoryParam(m_accessor, source, false, false));
        if (!m_tables)
            throw SystemTransitionerException("No PState Tables Present");
        m_orderedSet = new PStateOrderedSet(*m_tables, m_sortMode);
        createCoreTransitioners();
        debugLine(L"Creating Core Transitioners Complete");
        createNBPart();
        createMemoryPart();
        debugLine(L"Creating NB Transitioners Complete");
    } catch (...) {
        // The destructor does not run for a half-built object; release what was made.
        release();
        throw;
    }
}

SystemTransitioner::~SystemTransitioner()
{
    release();
}

// Serves the destructor and the constructor's failure path, so it must cope with an object built
// up to any step: pointers not reached yet are null and lists are empty. Threads end first,
// because they work through the controllers and the synchronizer deleted further down; the
// controllers go next, then the lists and drivers they were given. Pointers are nulled and lists
// cleared, so a second call finds nothing to free.
void SystemTransitioner::release()
{
    stopThreads();
    for (NodeNBTransitioner* controller : m_nbControllers)
        controller->thread().stop();
    for (NodeNBTransitioner* controller : m_nbControllers)
        controller->thread().wait();
    deleteCoreTransitioners();
    for (NodeNBTransitioner* controller : m_nbControllers)
        delete controller;
    m_nbControllers.clear();
    for (NodeMemoryTransitioner* controller : m_memoryControllers)
        delete controller;
    m_memoryControllers.clear();
    delete m_domains;
    m_domains = nullptr;
    delete m_blanks;
    m_blanks = nullptr;
    delete m_tables;
    m_tables = nullptr;
    delete m_driver;
    m_driver = nullptr;
    delete m_orderedSet;
    m_orderedSet = nullptr;
    delete m_nbGroups;
    m_nbGroups = nullptr;
    delete m_nbBlanks;
    m_nbBlanks = nullptr;
    delete m_nbTables;
    m_nbTables = nullptr;
    delete m_nbDriver;
    m_nbDriver = nullptr;
    delete m_nbOrderedSet;
    m_nbOrderedSet = nullptr;
    delete m_memoryGroups;
    m_memoryGroups = nullptr;
    delete m_memoryBlanks;
    m_memoryBlanks = nullptr;
    delete m_memoryTables;
    m_memoryTables = nullptr;
    delete m_memoryDriver;
    m_memoryDriver = nullptr;
    delete m_memoryOrderedSet;
    m_memoryOrderedSet = nullptr;
    delete m_synchronizer;
    m_synchronizer = nullptr;
    delete m_backup;
    m_backup = nullptr;
}

// Every core thread ends, paused or waiting in the synchronizer. The stop also goes to each
// thread itself, since a paused thread never calls the synchronizer.
void SystemTransitioner::stopThreads()
{
    if (m_synchronizer)
        m_synchronizer->requestStop();
    // All threads are asked to stop before the first is waited for: they wind down side by side,
    // and none is held up by a core that has not been told yet.
    for (CoreTransitioner* core : m_cores)
        core->thread().stop();
    for (CoreTransitioner* core : m_cores)
        core->thread().wait();
}

void SystemTransitioner::deleteCoreTransitioners()
{
    for (CoreTransitioner* core : m_cores)
        delete core;
    m_cores.clear();
}

// Pairs the given tables, not necessarily m_tables, with the blank P-states, so that a caller can
// try a new list while the present one stays in use. The result is never null or empty, as both
// cases throw. The caller owns it and must keep the tables as long as the pairs are used.
TransitionDomainList* SystemTransitioner::enumerate(CorePStateTable::CorePStateTableList* tables)
{
    std::unique_ptr<TransitionDomainList> domains(PStateEnumerator::enumerateForFamily(
        systemFamily(*m_accessor), *m_accessor->topology(), *tables, *m_blanks));
    // Done before the check for emptiness, so that a result made up of incomplete pairs alone
    // counts as no domain.
    if (domains)
        dropIncompletePairs(*domains);
    if (!domains || domains->empty())
        throw PStateEnumeratorException("no transition domain");
    return domains.release();
}

// The controllers are re-initialised by position, and their grid columns with them: new
// domains fit only when they hold as many pairs, each for the same CPU as before.
std::string SystemTransitioner::refusalToReuse(const TransitionDomainList* domains) const
{
    if (pairCount(domains) != m_cores.size())
        return "the number of cores changed";
    // k runs on across the domains, so their grouping may change but not the order of the cores.
    // With controllers for APIC IDs 0, 2 and 4, new domains {0, 2} {4} fit, while {0, 4} {2} is
    // refused at k = 1, where 4 meets 2. The equal count keeps k inside m_cores.
    size_t k = 0;
    for (const TransitionDomain& domain : *domains) {
        for (const std::pair<CorePState*, CorePStateTable*>& pair : domain) {
            if (firstApicId(pair) != firstApicId(m_cores[k]))
                return "the cores changed";
            ++k;
        }
    }
    return std::string();
}

size_t SystemTransitioner::pairCount(const TransitionDomainList* domains) const
{
    size_t count = 0;
    if (domains) {
        for (const TransitionDomain& domain : *domains)
            count += domain.size();
    }
    return count;
}

void SystemTransitioner::createCoreTransitioners()
{
    debugLine(L"Enumerating PStates");
    // The old domains stay until the new ones exist, so a failed enumeration leaves the
    // controllers with valid pairs.
    TransitionDomainList* domains = nullptr;
    try {
        domains = enumerate(m_tables);
    } catch (const PStateEnumeratorException& e) {
        throw SystemTransitionerException(std::string("Could not enumerate PState Tables: ") + e.what());
    }
    delete m_domains;
    m_domains = domains;
    stopThreads();
    deleteCoreTransitioners();
    debugLine(L"Creating Core Transitioners");
    for (TransitionDomain& domain : *m_domains) {
        for (std::pair<CorePState*, CorePStateTable*>& pair : domain) {
            CoreTransitioner* core = new CoreTransitioner(m_driver);
            // Listed before init(), so that release() also deletes a controller whose init()
            // throws. The NB and memory controllers follow the same order.
            m_cores.push_back(core);
            core->init(pair.first, pair.second, m_orderedSet);
        }
    }
}

// Points the existing controllers at the present pairs and ordered set, walking the domains in the
// order createCoreTransitioners() used. No controller is made or deleted here.
void SystemTransitioner::initCoreTransitioners()
{
    if (!m_domains)
        return;
    size_t k = 0;
    for (TransitionDomain& domain : *m_domains) {
        for (std::pair<CorePState*, CorePStateTable*>& pair : domain) {
            if (k < m_cores.size())
                m_cores[k]->init(pair.first, pair.second, m_orderedSet);
            ++k;
        }
    }
}

// No driver means that the family has no NB part: the members stay null or empty and
// loadNBPStates() answers false. Once there is a driver, a gap at any later step fails the whole
// construction. Each result goes straight into a member, so release() can free it when a later
// step throws.
void SystemTransitioner::createNBPart()
{
    debugLine(L"Creating NBPStateTransitioner");
    m_nbDriver = createFor<NBPStateTransitioner>(m_accessor);
    if (!m_nbDriver)
        return;
    debugLine(L"Creating blank NBPStates");
    m_nbBlanks = createFor<NBPState::NBPStateList>(m_accessor);
    if (!m_nbBlanks)
        throw SystemTransitionerException("Could not create blank NBPStates.");
    debugLine(L"Creating NBPStateTables");
    m_nbTables = FamilyFactory<NBPStateTable::NBPStateTableList, NBPStateTableListFactoryParam>::createForSystem(
        *m_accessor, NBPStateTableListFactoryParam(m_accessor, ACTIVE_STATES));
    if (!m_nbTables)
        throw SystemTransitionerException("No NBPState Tables Present");
    debugLine(L"Enumerating NBPStates");
    try {
        m_nbGroups = NBPStateEnumerator::enumerateForFamily(systemFamily(*m_accessor), m_accessor->topology(),
                                                            m_nbTables, m_nbBlanks);
    } catch (const NBPStateEnumeratorException& e) {
        throw SystemTransitionerException(std::string("Could not enumerate NBPState Tables: ") + e.what());
    }
    if (!m_nbGroups)
        throw SystemTransitionerException("Could not enumerate NBPState Tables: no node");
    m_nbOrderedSet = new NBPStateOrderedSet(*m_nbTables, ORDER_MODE_0);
    debugLine(L"Creating Node NB Transitioners");
    for (std::pair<NBPState*, NBPStateTable*>& pair : *m_nbGroups) {
        NodeNBTransitioner* controller = new NodeNBTransitioner(m_nbDriver);
        m_nbControllers.push_back(controller);
        controller->init(pair.first, pair.second, m_nbOrderedSet);
    }
}

// Follows the rule of createNBPart(): without a driver the part is left out, and with one a
// missing piece throws.
void SystemTransitioner::createMemoryPart()
{
    debugLine(L"Creating MemoryPStateTransitioner");
    m_memoryDriver = createFor<MemoryPStateTransitioner>(m_accessor);
    if (!m_memoryDriver)
        return;
    debugLine(L"Creating blank MemoryPStates");
    m_memoryBlanks = createFor<MemoryPState::MemoryPStateList>(m_accessor);
    if (!m_memoryBlanks)
        throw SystemTransitionerException("Could not create blank MemoryPStates.");
    debugLine(L"Creating MemoryPStateTables");
    m_memoryTables = FamilyFactory<MemoryPStateTable::MemoryPStateTableList, MemoryPStateTableListFactoryParam>::
        createForSystem(*m_accessor, MemoryPStateTableListFactoryParam(m_accessor, ACTIVE_STATES));
    if (!m_memoryTables)
        throw SystemTransitionerException("No MemoryPState Tables Present");
    debugLine(L"Enumerating MemoryPStates");
    try {
        m_memoryGroups = MemoryPStateEnumerator::enumerateForFamily(systemFamily(*m_accessor), m_accessor->topology(),
                                                                    m_memoryTables, m_memoryBlanks);
    } catch (const MemoryPStateEnumeratorException& e) {
        throw SystemTransitionerException(std::string("Could not enumerate MemoryPState Tables: ") + e.what());
    }
    if (!m_memoryGroups)
        throw SystemTransitionerException("Could not enumerate MemoryPState Tables: no node");
    m_memoryOrderedSet = new MemoryPStateOrderedSet(*m_memoryTables, ORDER_MODE_0);
    for (std::pair<MemoryPState*, MemoryPStateTable*>& pair : *m_memoryGroups) {
        NodeMemoryTransitioner* controller = new NodeMemoryTransitioner(m_memoryDriver);
        m_memoryControllers.push_back(controller);
        controller->init(pair.first, pair.second, m_memoryOrderedSet);
    }
}

std::string SystemTransitioner::startRefusal() const
{
    for (CoreTransitioner* core : m_cores) {
        std::string refusal = core->startRefusal();
        if (!refusal.empty())
            return refusal;
    }
    return std::string();
}

// Takes over the synchronizer even when the run is then refused, since it is stored before the
// checks. The previous one is deleted at that point, so the threads of an earlier run must have
// ended before this call. Passing the current one again keeps it.
void SystemTransitioner::executeAll(PStateTransitionSynchronizer* synchronizer)
{
    if (synchronizer != m_synchronizer) {
        delete m_synchronizer;
        m_synchronizer = synchronizer;
    }
    // All cores are asked before a thread is started or a log directory is made, so a refusal here
    // leaves neither to undo.
    const std::string refusal = startRefusal();
    if (!refusal.empty())
        throw SystemTransitionerException(refusal);
    noteLeftOutPStates();
    if (m_logFilePath.empty()) {
        for (CoreTransitioner* core : m_cores)
            core->thread().setLogging(false);
    } else {
        m_logs.createLogDirectory(m_logFilePath, m_logDirectory);
        // Raised after the directory call: if that throws, the flag is not set for a run that
        // never began.
        m_loggedRun = true;
    }
    startCores();
}

// Said as the run starts; the run directory's header carries the same lines into the log.
void SystemTransitioner::noteLeftOutPStates()
{
    m_leftOut = m_tables ? LeftOutPStates(*m_accessor, *m_tables, m_startup.get()) : LeftOutPStates();
    for (const std::string& line : m_leftOut.lines())
        logWarn << L"Left out of the run: " << std::wstring(line.begin(), line.end()) << std::flush;
}

// A synchronized run and the start barrier of a logged run count every core: when one core
// does not start, the others would wait for it until Stop All. The run then ends before it
// begins and is refused.
void SystemTransitioner::startCores()
{
    for (CoreTransitioner* core : m_cores) {
        if (core->start(m_synchronizer))
            continue;
        std::string refusal = core->startRefusal();
        if (refusal.empty())
            refusal = "The transition test cannot start: the thread of core "
                      + std::to_string(firstApicId(core)) + " did not start.";
        // The threads already started must end before the directory is removed, as they may be
        // logging into it.
        stopThreadsStartedWith(core);
        // As a failed start of the run directory does, the refused run removes what it
        // made, so that the next logged run can start.
        if (m_loggedRun)
            QDir(QString::fromStdString(m_logDirectory)).removeRecursively();
        // Cleared so that a later stopAll() does not look for logs in the removed directory.
        m_loggedRun = false;
        throw SystemTransitionerException(refusal);
    }
}

// Stops the threads of the cores before `refused`, which this run started.
void SystemTransitioner::stopThreadsStartedWith(CoreTransitioner* refused)
{
    if (m_synchronizer)
        m_synchronizer->requestStop();
    for (CoreTransitioner* core : m_cores) {
        if (core == refused)
            break;
        core->thread().stop();
    }
    for (CoreTransitioner* core : m_cores) {
        if (core == refused)
            break;
        core->thread().wait();
    }
}

// Ends the run and, if it was logged, notes a log that was cut short and merges the logs on
// request. The threads have to be done first, since logs still being written can be neither judged
// nor merged. Without consolidate, the note stays for a later consolidateLogs() on the same
// directory.
void SystemTransitioner::stopAll(bool consolidate)
{
    stopThreads();
    if (!m_loggedRun)
        return;
    // Lowered before the merge, which may throw: a second stopAll() then stops threads but does
    // not merge again.
    m_loggedRun = false;
    noteCutLog();
    if (consolidate)
        consolidateLogs(m_logDirectory, m_logFilePath, [](int) {});
}

// Read once every core thread has ended.
void SystemTransitioner::noteCutLog()
{
    // An empty path means that no log was cut. It is stored too, so that a complete run wipes the
    // note of an earlier one. Of several cut logs, the first in core order is kept.
    std::string cut;
    int error = 0;
    for (CoreTransitioner* core : m_cores) {
        if (core->thread().isLogging() && core->thread().logWriteFailed()) {
            cut = core->thread().logPath();
            error = core->thread().logWriteError();
            break;
        }
    }
    std::lock_guard<std::mutex> lock(m_cutLogMutex);
    m_cutLog = cut;
    m_cutLogError = error;
    // Kept in absolute form because consolidateLogs() compares text: "runs/a" and "./runs/a" then
    // count as the same directory.
    m_cutLogDirectory = QDir(QString::fromStdString(m_logDirectory)).absolutePath().toStdString();
}

void SystemTransitioner::pauseAll()
{
    for (CoreTransitioner* core : m_cores) {
        logDebug << L"Pausing " << firstApicId(core) << std::flush;
        core->thread().setPaused(true);
    }
}

void SystemTransitioner::resumeAll()
{
    for (CoreTransitioner* core : m_cores) {
        logDebug << L"Resuming " << firstApicId(core) << std::flush;
        core->thread().setPaused(false);
    }
}

// Moves the cores one after another on the calling thread. Each core's mutex is held from the
// choice of the target until transitionTo() returns, so that no other holder of it can come in
// between.
void SystemTransitioner::allFirst()
{
    for (CoreTransitioner* core : m_cores) {
        std::lock_guard<std::recursive_mutex> lock(core->mutex());
        core->transitionTo(core->first());
    }
}

void SystemTransitioner::allLast()
{
    for (CoreTransitioner* core : m_cores) {
        std::lock_guard<std::recursive_mutex> lock(core->mutex());
        core->transitionTo(core->last());
    }
}

// Refuses the first consolidation of a directory whose run had a log cut short, naming that log.
// The swap uses up the note, so a second request merges what is there, while a request for another
// directory leaves the note in place. Throwing and merging happen after the lock is released, so a
// long merge does not block noteCutLog().
void SystemTransitioner::consolidateLogs(const std::string& logDirectory, const std::string& logFile,
                                         const TransitionLogs::ProgressReceiver& progress)
{
    std::string cut;
    int error = 0;
    {
        std::lock_guard<std::mutex> lock(m_cutLogMutex);
        if (!m_cutLog.empty()
            && QDir(QString::fromStdString(logDirectory)).absolutePath().toStdString() == m_cutLogDirectory) {
            cut.swap(m_cutLog);
            error = m_cutLogError;
        }
    }
    if (!cut.empty())
        throw TransitionLogsException(TransitionLogs::writeFailure(cut, error));
    m_logs.consolidate(logDirectory, logFile, progress);
}

// For Pss and Xpss the saved P-state registers are put back before the tables are read, and the
// startup record is told. This is not undone when readPStates() then refuses: false means that the
// old tables stay, not that the registers were left alone.
bool SystemTransitioner::loadPStates(CorePStateTable::Source source, bool strict, bool includeDisabled)
{
    if (restoresRegistersBefore(source)) {
        m_backup->restorePStates();
        if (m_startup)
            m_startup->noteAllRestored();
    }
    return readPStates(source, strict, includeDisabled);
}

// Prepares tables and domains in locals and commits them after the last check, so each false
// return leaves m_tables, m_domains and the controllers' pairs in place.
bool SystemTransitioner::readPStates(CorePStateTable::Source source, bool strict, bool includeDisabled)
{
    std::unique_ptr<CorePStateTable::CorePStateTableList> tables(
        FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
            *m_accessor, CorePStateTableListFactoryParam(m_accessor, source, strict, includeDisabled)));
    if (!tables)
        return false;
    if (missesUnreadRegister(*tables))
        return false;
    std::unique_ptr<TransitionDomainList> domains;
    try {
        domains.reset(enumerate(tables.get()));
    } catch (const PStateEnumeratorException&) {
        return false;
    }
    // The controllers are re-initialised by position; other pairs would leave some pointing
    // at deleted tables or show one CPU's state in another CPU's column.
    if (!refusalToReuse(domains.get()).empty())
        return false;
    // From here until the controllers are initialised again they still refer to the deleted pairs,
    // so no core thread may be running and nothing may use a controller in between.
    delete m_domains;
    m_domains = domains.release();
    delete m_tables;
    m_tables = tables.release();
    rebuildCoreTransitioners(false);
    return true;
}

bool SystemTransitioner::restoresRegistersBefore(CorePStateTable::Source source) const
{
    return m_backup && (source == CorePStateTable::Pss || source == CorePStateTable::Xpss);
}

// With reenumerate false, m_domains must already match the controllers, as readPStates() has made
// sure. With true, the present tables are paired afresh, and a mismatch throws before a member is
// changed.
void SystemTransitioner::rebuildCoreTransitioners(bool reenumerate)
{
    if (reenumerate) {
        std::unique_ptr<TransitionDomainList> domains(enumerate(m_tables));
        const std::string refusal = refusalToReuse(domains.get());
        if (!refusal.empty())
            throw SystemTransitionerException("Could not enumerate PState Tables: " + refusal);
        delete m_domains;
        m_domains = domains.release();
    }
    // The old set is deleted last, since the controllers may refer to it until init() has given
    // them the new one.
    PStateOrderedSet* old = m_orderedSet;
    m_orderedSet = new PStateOrderedSet(*m_tables, m_sortMode);
    initCoreTransitioners();
    delete old;
}

// Reads the NB tables again, with all states or the active ones. It answers false and keeps the
// old tables when there is no NB part, when reading or enumerating fails, or when the number of
// groups differs from that of the controllers. That last check keeps the loop below, which matches
// by position, inside m_nbControllers.
bool SystemTransitioner::loadNBPStates(bool all)
{
    if (!m_nbDriver)
        return false;
    std::unique_ptr<NBPStateTable::NBPStateTableList> tables(
        FamilyFactory<NBPStateTable::NBPStateTableList, NBPStateTableListFactoryParam>::createForSystem(
            *m_accessor, NBPStateTableListFactoryParam(m_accessor, all ? ALL_STATES : ACTIVE_STATES)));
    if (!tables)
        return false;
    std::unique_ptr<NBPStateGroups> groups;
    try {
        groups.reset(NBPStateEnumerator::enumerateForFamily(systemFamily(*m_accessor), m_accessor->topology(),
                                                            tables.get(), m_nbBlanks));
    } catch (const NBPStateEnumeratorException&) {
        return false;
    }
    if (!groups || groups->size() != m_nbControllers.size())
        return false;
    delete m_nbGroups;
    m_nbGroups = groups.release();
    delete m_nbTables;
    m_nbTables = tables.release();
    NBPStateOrderedSet* old = m_nbOrderedSet;
    m_nbOrderedSet = new NBPStateOrderedSet(*m_nbTables, ORDER_MODE_0);
    debugLine(L"Creating Node NB Transitioners");
    for (size_t k = 0; k < m_nbGroups->size(); ++k)
        m_nbControllers[k]->init((*m_nbGroups)[k].first, (*m_nbGroups)[k].second, m_nbOrderedSet);
    delete old;
    return true;
}

void SystemTransitioner::setAutomaticMode(bool on)
{
    // Checked before a controller is touched, so that a refusal leaves the mode of each core as it
    // was.
    if (!m_driver || !m_driver->supportsAutomaticMode()) {
        logFatal << L"Set Automatic tried in a family other than Sorn and Pirk." << std::flush;
        throw std::runtime_error("Incorrect mode attempted");
    }
    for (CoreTransitioner* core : m_cores)
        core->setMode(on);
    m_driver->setAutomaticMode(on ? 1 : 0);
}

void SystemTransitioner::dumpPStateTables(const std::string& fileName)
{
    // The earlier file stays until the whole dump is on the disk.
    FileReplacement file(fileName);
    if (!file.isOpen())
        throw SystemTransitionerException(TransitionLogs::fileFailure("Could not open file", fileName, file.failure()));
    // The text is built in memory first: if the printer throws, nothing has been written and
    // commit() is not reached.
    std::ostringstream out;
    std::unique_ptr<PStatePrinter> printer(createFor<PStatePrinter>(m_accessor));
    if (printer)
        printer->printAll(*m_tables, out);
    file.write(out.str());
    if (!file.commit())
        throw SystemTransitionerException(TransitionLogs::fileFailure("Could not write file", fileName, file.failure()));
    // As a plain truncating write left it: the file is there, empty.
    if (!printer)
        throw SystemTransitionerException("Cannot Dump P-State Tables for this CPU Family");
}

bool SystemTransitioner::restoreRegisters()
{
    // Without a backup there is nothing to put back, which counts as success.
    if (!m_backup)
        return true;
    debugLine(L"Restoring registers");
    const bool restored = m_backup->restore();
    if (m_startup)
        m_startup->noteAllRestored();
    return restored;
}

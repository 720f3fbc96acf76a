#ifndef VANTREL_TRANSITION_SYSTEMTRANSITIONER_H
#define VANTREL_TRANSITION_SYSTEMTRANSITIONER_H

#include "features/MemoryPState.h"
#include "features/MemoryPStateEnumerator.h"
#include "features/MemoryPStateTable.h"
#include "features/NBPState.h"
#include "features/NBPStateEnumerator.h"
#include "features/NBPStateTable.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "pstates/TransitionDomainList.h"
#include "transition/LeftOutPStates.h"
#include "transition/SystemTransitionerException.h"
#include "transition/TransitionLogs.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CorePStateTransitioner;
class CoreTransitioner;
class MemoryPStateOrderedSet;
class MemoryPStateTransitioner;
class NBPStateOrderedSet;
class NBPStateTransitioner;
class NodeMemoryTransitioner;
class NodeNBTransitioner;
class PStateOrderedSet;
class PStateStartupRecord;
class PStateTransitionSynchronizer;
class RegisterBackup;
class SystemAccessor;

// Owns every object that takes part in P-state transitions: the register backup and the
// P-state start-up record taken beside it, the core driver, tables, domains and ordered set,
// one CoreTransitioner per domain pair, the NB and memory counterparts, the synchronizer of
// the last run and the transition logs. Driven from the GUI thread; it never transitions
// itself.
class SystemTransitioner
{
public:
    typedef NBPStateEnumerator::NBPStatePairList NBPStateGroups;
    typedef MemoryPStateEnumerator::MemoryPStatePairList MemoryPStateGroups;

    // Throws SystemTransitionerException.
    SystemTransitioner(SystemAccessor* accessor, CorePStateTable::Source source);
    // Stops and joins every thread before anything they use goes.
    ~SystemTransitioner();
    SystemTransitioner(const SystemTransitioner&) = delete;
    SystemTransitioner& operator=(const SystemTransitioner&) = delete;

    // Takes over the synchronizer (may be null) and starts every core. Refuses, before any
    // thread starts, with SystemTransitionerException when a core cannot run (see
    // startRefusal); when a core's thread still does not start, stops the threads already
    // started and refuses the same way. Throws TransitionLogsException when the run
    // directory cannot be made.
    void executeAll(PStateTransitionSynchronizer* synchronizer);
    // Empty when every core can run; otherwise the reason, for the "Vantrel Warning" box.
    std::string startRefusal() const;
    // What the last run that started went without: the P-states whose registers could not be
    // read (logged as it started, and in its log's header).
    const LeftOutPStates& leftOutPStates() const { return m_leftOut; }
    // With consolidate, merges the logs of a logged run at once; throws TransitionLogsException.
    void stopAll(bool consolidate);
    void pauseAll();
    void resumeAll();
    void allFirst();
    void allLast();
    // Throws TransitionLogsException. The first merge of a run whose per-core log could not
    // be written in full refuses with "Could not write log file: <path> (<reason>)" and removes
    // nothing; a later one merges what the logs hold.
    void consolidateLogs(const std::string& logDirectory, const std::string& logFile,
                         const TransitionLogs::ProgressReceiver& progress);

    void createCoreTransitioners();
    // Replaces the tables with those of source (a firmware source first restores the P-state
    // registers saved at start-up and PstateMaxVal, nothing else). False, with the tables as
    // they were, when no table could be built, when a table read from the P-state or fused
    // registers lacks one it could not read, or when the new tables do not fit the core
    // controllers.
    bool loadPStates(CorePStateTable::Source source, bool strict, bool includeDisabled);
    // loadPStates that writes no register, whatever the source: the tables as the registers
    // hold them now.
    bool readPStates(CorePStateTable::Source source, bool strict, bool includeDisabled);
    // Whether loadPStates(source) writes P-state registers saved at start-up back before it reads.
    bool restoresRegistersBefore(CorePStateTable::Source source) const;
    void rebuildCoreTransitioners(bool reenumerate);
    bool loadNBPStates(bool all);
    void setAutomaticMode(bool on);
    void setSortMode(int mode) { m_sortMode = mode; }
    int sortMode() const { return m_sortMode; }
    void dumpPStateTables(const std::string& fileName);
    // Writes the registers saved at start-up back; false when one could not be (each is logged).
    bool restoreRegisters();
    void setLogFilePath(const std::string& path) { m_logFilePath = path; }

    SystemAccessor* accessor() const { return m_accessor; }
    const std::string& logFilePath() const { return m_logFilePath; }
    const std::string& logDirectory() const { return m_logDirectory; }
    bool isLoggedRun() const { return m_loggedRun; }
    CorePStateTable::CorePStateTableList* corePStateTables() const { return m_tables; }
    TransitionDomainList* transitionDomains() const { return m_domains; }
    CorePStateTransitioner* corePStateTransitioner() const { return m_driver; }
    PStateOrderedSet* pstateOrder() const { return m_orderedSet; }
    const std::vector<CoreTransitioner*>& coreTransitioners() const { return m_cores; }
    PStateTransitionSynchronizer* synchronizer() const { return m_synchronizer; }
    RegisterBackup* registerBackup() const { return m_backup; }
    NBPStateTable::NBPStateTableList* nbPStateTables() const { return m_nbTables; }
    NBPStateGroups* nbPStateGroups() const { return m_nbGroups; }
    const std::vector<NodeNBTransitioner*>& nbTransitioners() const { return m_nbControllers; }
    NBPStateOrderedSet* nbPStateOrder() const { return m_nbOrderedSet; }
    MemoryPStateGroups* memoryPStateGroups() const { return m_memoryGroups; }
    const std::vector<NodeMemoryTransitioner*>& memoryTransitioners() const { return m_memoryControllers; }
    MemoryPStateOrderedSet* memoryPStateOrder() const { return m_memoryOrderedSet; }

private:
    void createNBPart();
    void createMemoryPart();
    TransitionDomainList* enumerate(CorePStateTable::CorePStateTableList* tables);
    void initCoreTransitioners();
    size_t pairCount(const TransitionDomainList* domains) const;
    // Empty when the domains' pairs are the controllers' CPUs in order; otherwise why not.
    std::string refusalToReuse(const TransitionDomainList* domains) const;
    void stopThreads();
    void noteCutLog();
    void startCores();
    void noteLeftOutPStates();
    void stopThreadsStartedWith(CoreTransitioner* refused);
    void release();
    void deleteCoreTransitioners();

    SystemAccessor* m_accessor;
    RegisterBackup* m_backup;
    std::unique_ptr<PStateStartupRecord> m_startup;
    CorePStateTable::CorePStateTableList* m_tables;
    CorePState::CorePStateList* m_blanks;
    TransitionDomainList* m_domains;
    PStateOrderedSet* m_orderedSet;
    CorePStateTransitioner* m_driver;
    PStateTransitionSynchronizer* m_synchronizer;
    std::vector<CoreTransitioner*> m_cores;
    TransitionLogs m_logs;
    std::string m_logFilePath;
    std::string m_logDirectory;
    bool m_loggedRun;
    LeftOutPStates m_leftOut;
    // The per-core log of the last logged run that could not be written in full, and its
    // run directory, until a merge has reported it. The merge runs on the consolidation
    // thread, hence the lock.
    std::string m_cutLog;
    int m_cutLogError = 0;
    std::string m_cutLogDirectory;
    std::mutex m_cutLogMutex;
    int m_sortMode;
    NBPStateTransitioner* m_nbDriver;
    NBPState::NBPStateList* m_nbBlanks;
    NBPStateTable::NBPStateTableList* m_nbTables;
    NBPStateGroups* m_nbGroups;
    std::vector<NodeNBTransitioner*> m_nbControllers;
    NBPStateOrderedSet* m_nbOrderedSet;
    MemoryPStateTransitioner* m_memoryDriver;
    MemoryPState::MemoryPStateList* m_memoryBlanks;
    MemoryPStateTable::MemoryPStateTableList* m_memoryTables;
    MemoryPStateGroups* m_memoryGroups;
    std::vector<NodeMemoryTransitioner*> m_memoryControllers;
    MemoryPStateOrderedSet* m_memoryOrderedSet;
};

#endif

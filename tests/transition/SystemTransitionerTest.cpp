/*
 * Exercises the coordinator on the simulated machine, from construction through runs to
 * destruction. Each test builds a SimSystem first and a SystemTransitioner on its accessor, so the
 * machine outlives the engine; those that start runs also give every core an orderer. Progress is
 * read from the model's request counter, and results from the captured log, thread states,
 * registers and files. The refusal tests check two things, the error reported and that no further
 * thread was started.
 */
#include "tests/transition/FakeCore.h"
#include "tests/transition/SimSystem.h"
#include "tests/support/FileSizeLimit.h"

#include "app/LogStream.h"
#include "app/Logger.h"
#include "app/OStreamAppender.h"
#include "pstates/CorePState.h"
#include "transition/CoreTransitioner.h"
#include "transition/PStateCustomOrderer.h"
#include "transition/PStateOrderedSet.h"
#include "transition/PStateUpOrderer.h"
#include "transition/SimultaneousTransitionSynchronizer.h"
#include "transition/SystemTransitioner.h"
#include "transition/TransitionLogsException.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Collects the DEBUG lines of the root logger for one test.
class CapturedLog
{
public:
    // Both thresholds are lowered to DEBUG, the appender's and the root logger's, as either could
    // hold the lines back. The header is switched off so that tests can compare whole lines with
    // the bare message text.
    CapturedLog()
    {
        OStreamAppender appender(m_out, L"transition-test", false);
        appender.setThreshold(LogLevel::DEBUG);
        appender.setHeader(false);
        Logger::addGlobalAppender(appender);
        rootLogger.setThreshold(LogLevel::DEBUG);
    }
    // Logging is silenced and the appenders removed before m_out is destroyed, so nothing writes
    // to a dead stream. This clears all global appenders, so two captures must not overlap.
    ~CapturedLog()
    {
        rootLogger.setThreshold(LogLevel::NONE);
        Logger::removeGlobalAppenders();
    }
    // Reads a copy of the text from its beginning, so it can be called repeatedly while logging
    // goes on. Each wide character is cut down to one char, which is right for the ASCII messages
    // the tests look for.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> result;
        std::wistringstream in(m_out.str());
        std::wstring line;
        while (std::getline(in, line))
            result.push_back(std::string(line.begin(), line.end()));
        return result;
    }

private:
    std::wostringstream m_out;
};

// For tests where the order of the states is irrelevant but each core needs an orderer before it
// can run.
void giveUpOrderers(SystemTransitioner& transitioner)
{
    for (CoreTransitioner* core : transitioner.coreTransitioners())
        core->setOrderer(new PStateUpOrderer(core));
}

} // namespace

TEST(SystemTransitioner, ConstructionOrderAndItsLogLines)
{
    SimSystem system;
    // Declared before the transitioner, so the capture also outlives it and still has a stream for
    // anything logged during its destruction.
    CapturedLog log;
    SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
    std::vector<std::string> steps;
    for (const std::string& line : log.lines()) {
        // Drops the detail lines for single registers and CPUs, which begin with the same words,
        // but keeps the heading. Two of the dropped lines are looked up separately below.
        if (line.rfind("Backing up ", 0) != 0 || line == "Backing up registers")
            steps.push_back(line);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "Backing up registers", "Creating PStateTransitioner", "Creating blank PStates",
                         "Creating PStateTables", "Enumerating PStates", "Creating Core Transitioners",
                         "Creating Core Transitioners Complete", "Creating NBPStateTransitioner",
                         "Creating MemoryPStateTransitioner", "Creating NB Transitioners Complete"}));
    const std::vector<std::string> lines = log.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Backing up 0x3 0xa0"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Backing up CPU 3"), lines.end());
    EXPECT_EQ(transitioner.coreTransitioners().size(), 4u);
    // On this preset the construction log names the NB and memory steps although they yield
    // nothing: the lists are empty and the table and order pointers null.
    EXPECT_TRUE(transitioner.nbTransitioners().empty());
    EXPECT_EQ(transitioner.nbPStateTables(), nullptr);
    EXPECT_EQ(transitioner.nbPStateOrder(), nullptr);
    EXPECT_TRUE(transitioner.memoryTransitioners().empty());
    EXPECT_EQ(transitioner.memoryPStateOrder(), nullptr);
}

// The NB and memory blocks of the construction log, from the NB driver to the end.
TEST(SystemTransitioner, ConstructionLogOfTheNBAndMemoryBlocks)
{
    const std::vector<std::string> nbBlock = {"Creating NBPStateTransitioner", "Creating blank NBPStates",
                                              "Creating NBPStateTables", "Enumerating NBPStates",
                                              "Creating Node NB Transitioners"};
    const std::vector<std::string> memoryBlock = {"Creating MemoryPStateTransitioner", "Creating blank MemoryPStates",
                                                  "Creating MemoryPStateTables", "Enumerating MemoryPStates"};
    struct Case
    {
        const char* preset;
        bool memoryBit;  // D18F3xE8 bit 24 as the preset has it, or cleared
        bool memoryPart;
    };
    // The first case shows that the bit alone does not bring memory P-states. The other two use
    // one preset and differ only in the bit, so it alone decides between them.
    for (const Case& c : {Case{"sorn", true, false}, Case{"mure", true, true}, Case{"mure", false, false}}) {
        SCOPED_TRACE(std::string(c.preset) + (c.memoryBit ? "" : " without memory P-states"));
        SimSystem system{QString(c.preset)};
        // The register has to be changed before the transitioner is built, because construction
        // decides on the memory part. The mask clears bit 24 (0x01000000) and leaves the other
        // bits as they were.
        if (!c.memoryBit)
            system.machine().pokeNode(0, 3, 0xE8, system.machine().peekNode(0, 3, 0xE8) & ~(1u << 24));
        CapturedLog log;
        // The table size is printed to standard output and not to the logger, so it needs a
        // capture of its own, which is ended straight after construction.
        testing::internal::CaptureStdout();
        SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::vector<std::string> lines = log.lines();
        // If the first NB line is missing, find returns the end and the tail is empty, so the
        // comparison fails without reading past the list.
        std::vector<std::string> tail(std::find(lines.begin(), lines.end(), nbBlock.front()), lines.end());
        std::vector<std::string> expected = nbBlock;
        // Without memory P-states the block ends after its first line, and the closing line
        // follows directly.
        if (c.memoryPart)
            expected.insert(expected.end(), memoryBlock.begin(), memoryBlock.end());
        else
            expected.push_back(memoryBlock.front());
        expected.push_back("Creating NB Transitioners Complete");
        EXPECT_EQ(expected, tail);
        EXPECT_EQ(1u, transitioner.nbTransitioners().size());
        EXPECT_EQ(c.memoryPart ? 1u : 0u, transitioner.memoryTransitioners().size());
        EXPECT_EQ(c.memoryPart, transitioner.memoryPStateOrder() != nullptr);
        EXPECT_EQ(c.memoryPart, out.find("Size of Memory PState Tables:1") != std::string::npos) << out;
    }
}

TEST(SystemTransitioner, AllLastAndAllFirstMoveEveryCore)
{
    SimSystem system;
    SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
    transitioner.allLast();
    for (CoreTransitioner* core : transitioner.coreTransitioners()) {
        // An assertion that leaves the test, because the next line dereferences the pointer.
        ASSERT_NE(core->current(), nullptr);
        EXPECT_EQ(core->current()->frequency(), 800u);
    }
    transitioner.allFirst();
    // The boosted state is not selectable outside automatic mode.
    for (CoreTransitioner* core : transitioner.coreTransitioners())
        EXPECT_EQ(core->current()->frequency(), 2800u);
}

TEST(SystemTransitioner, RunsPausesResumesAndStopsInEveryMode)
{
    SimSystem system;
    system.machine().setTracing(false);
    CapturedLog log;
    SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
    giveUpOrderers(transitioner);
    for (int mode = 0; mode < 2; ++mode) {
        // The counter runs on from one mode to the next, so each run is measured from its own
        // starting value. The wait below needs at least 21 new requests.
        const uint64_t before = system.model().requestCount();
        transitioner.executeAll(mode ? new SimultaneousTransitionSynchronizer(4, nullptr) : nullptr);
        ASSERT_TRUE(waitFor([&] { return system.model().requestCount() > before + 20; }));
        // The calls follow each other without a wait, so a resume can arrive before a thread has
        // reacted to the pause. The second pause makes the stop meet paused threads.
        transitioner.pauseAll();
        transitioner.resumeAll();
        transitioner.pauseAll();
        transitioner.stopAll(true);
        for (CoreTransitioner* core : transitioner.coreTransitioners()) {
            EXPECT_FALSE(core->thread().isRunning());
            // Lifts the pause left by the last pauseAll; otherwise the second mode would start
            // with paused cores and make no requests.
            core->thread().setPaused(false);
        }
    }
    const std::vector<std::string> lines = log.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Pausing 0"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Resuming 3"), lines.end());
}

TEST(SystemTransitioner, RefusesToStartACoreThatCannotRunAndStartsNoThread)
{
    SimSystem system;
    SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
    giveUpOrderers(transitioner);
    // The last core is the one made unfit, with an empty custom order. A start that checked each
    // core only when its turn came would already have started the three before it.
    CoreTransitioner* last = transitioner.coreTransitioners().back();
    last->setOrderer(new PStateCustomOrderer({}, last));
    EXPECT_NE(transitioner.startRefusal(), "");
    EXPECT_THROW(transitioner.executeAll(new SimultaneousTransitionSynchronizer(4, nullptr)),
                 SystemTransitionerException);
    for (CoreTransitioner* core : transitioner.coreTransitioners())
        EXPECT_FALSE(core->thread().isRunning());
}

TEST(SystemTransitioner, ALoggedRunThatCannotMakeItsDirectoryStartsNoThread)
{
    SimSystem system;
    SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
    giveUpOrderers(transitioner);
    for (CoreTransitioner* core : transitioner.coreTransitioners())
        core->thread().setLogging(true);
    QTemporaryDir dir;
    const std::string logFile = dir.filePath("run.csv").toStdString();
    // The run's directory is the log path without its extension, so run.csv needs "run", and
    // creating that fails when it already exists.
    QDir().mkdir(dir.filePath("run"));  // a directory left behind by an earlier run
    transitioner.setLogFilePath(logFile);
    EXPECT_THROW(transitioner.executeAll(nullptr), TransitionLogsException);
    EXPECT_FALSE(transitioner.isLoggedRun());
    for (CoreTransitioner* core : transitioner.coreTransitioners())
        EXPECT_FALSE(core->thread().isRunning());

    // An unlogged run clears the logging flag of threads that logged before.
    transitioner.setLogFilePath("");
    // The same transitioner is used again, which also shows that the refused run left it able to
    // start.
    transitioner.executeAll(nullptr);
    transitioner.stopAll(true);
    for (CoreTransitioner* core : transitioner.coreTransitioners())
        EXPECT_FALSE(core->thread().isLogging());
}

TEST(SystemTransitioner, ReloadsKeepTheControllersAndRestoreForFirmwareSources)
{
    SimSystem system;
    SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
    // A copy and not a reference, so the comparison after the reload is with the old pointers: the
    // controllers must be the same objects, now attached to the new tables.
    const std::vector<CoreTransitioner*> cores = transitioner.coreTransitioners();
    EXPECT_TRUE(transitioner.loadPStates(CorePStateTable::Msr, true, false));
    EXPECT_EQ(transitioner.coreTransitioners(), cores);
    EXPECT_EQ(cores[0]->pstateTable(), transitioner.corePStateTables()->front());
    // The vesk preset has no _PSS: the load fails, but the registers were restored first.
    system.machine().pokeMsr(0, 0xC0010065, 0x8000004B3E00200Dull);
    // The poked value ends in D where the preset's ends in C. Finding C again afterwards proves
    // that the register was written back even though the load returned false.
    EXPECT_FALSE(transitioner.loadPStates(CorePStateTable::Pss, true, false));
    EXPECT_EQ(system.machine().peekMsr(0, 0xC0010065), 0x8000004B3E00200Cull);
    transitioner.setSortMode(1);
    // The new sort mode is checked after a rebuild of the controllers; the order must then begin
    // with the slowest state, 800.
    transitioner.rebuildCoreTransitioners(true);
    EXPECT_EQ((*transitioner.pstateOrder()->begin())->frequency(), 800u);
}

// A dump that the disk cannot take whole leaves the earlier file as it was.
TEST(SystemTransitioner, ADumpThatCannotBeWrittenWholeKeepsTheEarlierFile)
{
    SimSystem system;
    SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
    QTemporaryDir dir;
    const std::string file = dir.filePath("tables.csv").toStdString();
    // The earlier content is much longer than the limit of 64, so a dump that had cut or
    // overwritten the file would be noticed.
    const std::string earlier(5000, 'e');
    std::ofstream(file, std::ios::binary) << earlier;
    try {
        // The limit applies inside the try block alone. When the exception leaves the block the
        // object is destroyed, so the handler and the checks below run without it.
        FileSizeLimit full(64);
        transitioner.dumpPStateTables(file);
        ADD_FAILURE() << "no exception";
    } catch (const SystemTransitionerException& e) {
        EXPECT_EQ(std::string(e.what()), "Could not write file: " + file + " (File too large)");
    }
    std::ifstream in(file, std::ios::binary);
    // Comparing inside EXPECT_TRUE keeps two strings of up to 5000 characters out of a failure
    // message.
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) == earlier);
    // No partly written file may stay behind either; hidden files are listed so that one with a
    // leading dot would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList("tables.csv"));
}

TEST(SystemTransitioner, DumpsAndRefusals)
{
    SimSystem system;
    SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
    QTemporaryDir dir;
    const std::string file = dir.filePath("tables.csv").toStdString();
    transitioner.dumpPStateTables(file);
    std::ifstream in(file);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.rfind("PState source: ", 0), 0u) << first;
    try {
        // The parent directory does not exist, so opening fails, and the message must carry both
        // the path and the system's reason.
        transitioner.dumpPStateTables(dir.filePath("missing/tables.csv").toStdString());
        ADD_FAILURE() << "no exception";
    } catch (const SystemTransitionerException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Could not open file: " + dir.filePath("missing/tables.csv").toStdString() + " (No such file or directory)");
    }
    try {
        transitioner.setAutomaticMode(true);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Incorrect mode attempted");
    }
}

TEST(SystemTransitioner, DestructionDuringASynchronizedRunWithPausedThreads)
{
    SimSystem system;
    system.machine().setTracing(false);
    // Held by pointer so that the test can destroy it in the middle of a run while the simulated
    // machine still exists.
    std::unique_ptr<SystemTransitioner> transitioner(new SystemTransitioner(&system.accessor(), CorePStateTable::Auto));
    giveUpOrderers(*transitioner);
    // With core 1 paused from the start, the other three come to wait for it at the synchronizer.
    // The destructor must end both kinds of thread; the test has no other check than that reset
    // returns.
    transitioner->coreTransitioners()[1]->thread().setPaused(true);
    transitioner->executeAll(new SimultaneousTransitionSynchronizer(4, nullptr));
    QThread::msleep(20);
    transitioner.reset();
}

// A synchronized run counts every core; a core whose own run still goes would leave the
// others waiting for it. Execute All then starts nothing and says why.
TEST(SystemTransitioner, ACoreWhoseSoloRunGoesOnRefusesExecuteAllAndStartsNothing)
{
    struct Case {
        const char* what;
        bool synchronized;
        bool logged;
    };
    // The three cases differ in what executeAll would have to set up: nothing more, a synchronizer
    // that counts four cores, or a log directory.
    const Case cases[] = {{"unsynchronized", false, false},
                          {"Simultaneous", true, false},
                          {"logged", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimSystem system;
        system.machine().setTracing(false);
        SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
        giveUpOrderers(transitioner);
        QTemporaryDir dir;
        if (c.logged)
            transitioner.setLogFilePath(dir.filePath("run.csv").toStdString());
        const std::vector<CoreTransitioner*>& cores = transitioner.coreTransitioners();
        CoreTransitioner* solo = cores[1];
        // The solo run is started without a synchronizer. A second start must be refused at both
        // levels, by the controller and by its thread, while the first goes on.
        ASSERT_TRUE(solo->start(nullptr));
        EXPECT_FALSE(solo->start(nullptr));
        EXPECT_FALSE(solo->thread().start());
        EXPECT_EQ(solo->startRefusal(),
                  "The transition test cannot start: the previous run of core 1 has not ended.");

        try {
            transitioner.executeAll(c.synchronized ? new SimultaneousTransitionSynchronizer(4, nullptr) : nullptr);
            ADD_FAILURE() << "the run started";
        } catch (const SystemTransitionerException& e) {
            // The coordinator must pass on the refusal of the blocking core word for word, so that
            // the user learns which core it is.
            EXPECT_EQ(solo->startRefusal(), e.what());
        }
        // Exactly one thread may be running: the solo run goes on undisturbed and no other core
        // was started.
        for (CoreTransitioner* core : cores)
            EXPECT_EQ(core == solo, core->thread().isRunning());
        EXPECT_FALSE(transitioner.isLoggedRun());
        // In the logged case this shows that the refusal comes before the directory is made. A
        // directory left behind would make the later start with the same path fail.
        EXPECT_FALSE(QDir(dir.filePath("run")).exists());

        // Once the solo run has ended, the same run starts on every core.
        solo->thread().stopAndWait();
        // Read after the solo run has ended, so its requests do not count towards the 21 that the
        // new run has to make.
        const uint64_t before = system.model().requestCount();
        transitioner.executeAll(c.synchronized ? new SimultaneousTransitionSynchronizer(4, nullptr) : nullptr);
        for (CoreTransitioner* core : cores)
            EXPECT_TRUE(core->thread().isRunning());
        EXPECT_TRUE(waitFor([&] { return system.model().requestCount() > before + 20; }));
        transitioner.stopAll(false);
    }
}

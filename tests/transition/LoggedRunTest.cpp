/*
 * Runs complete logged runs on simulated machines and examines what they leave on disk. A run
 * starts with executeAll, which creates a directory named after the log file without its
 * extension; the tests poll the per-core logs there until they hold enough, then call
 * stopAll(false), which leaves them unmerged. consolidateLogs merges them into the log file and
 * removes the directory. A run that cannot start throws from executeAll, while a disk that fills
 * during the run is reported by consolidateLogs.
 */
#include "SimSystem.h"

#include "pstates/CorePState.h"
#include "transition/CoreTransitioner.h"
#include "transition/PStateCustomOrderer.h"
#include "transition/PStateTransitionThread.h"
#include "transition/PStateUpOrderer.h"
#include "transition/SystemTransitioner.h"
#include "transition/TransitionLogs.h"
#include "transition/TransitionLogsException.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <csignal>
#include <sstream>
#include <thread>

#include <sys/resource.h>

namespace {

// A file that does not exist reads as empty text, so polling may begin before a log has been
// created. Binary mode keeps the bytes as written for the comparison with the golden file.
std::string readFile(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A closing newline adds no empty element, but a last line still without its newline counts: both
// "a\nb\n" and "a\nb" give two.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// A coordinator on the simulated vesk machine whose cores step up through their tables.
class LoggedRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_system.reset(new SimSystem("vesk"));
        m_transitioner.reset(new SystemTransitioner(&m_system->accessor(), CorePStateTable::Auto));
        // Each core needs an orderer before the run, as it supplies the targets to step to.
        for (CoreTransitioner* core : m_transitioner->coreTransitioners())
            core->setOrderer(new PStateUpOrderer(core));
        m_logFile = m_dir.filePath("VantrelLog.csv");
        m_transitioner->setLogFilePath(m_logFile.toStdString());
    }
    void TearDown() override
    {
        // The transitioner works through the system's accessor, so it has to go first.
        m_transitioner.reset();
        m_system.reset();
    }

    // Runs until every core has logged at least `rows` rows, then stops without consolidating.
    void runUntil(std::size_t rows)
    {
        m_transitioner->executeAll(nullptr);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The deadline keeps a stuck run from hanging the test; the assertion after the stop tells
        // the two ways out of this loop apart.
        while (std::chrono::steady_clock::now() < deadline && !allCoresLogged(rows))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        m_transitioner->stopAll(false);
        ASSERT_TRUE(allCoresLogged(rows));
    }
    bool allCoresLogged(std::size_t rows) const
    {
        // One line more than the rows asked for, because each log opens with its column names: 5
        // rows need 6 lines.
        for (CoreTransitioner* core : m_transitioner->coreTransitioners())
            if (lines(readFile(QString::fromStdString(core->thread().logPath()))).size() < rows + 1)
                return false;
        return true;
    }

    // One core is enough, since the size limit applies to each file by itself. A log not yet
    // created counts as 0 bytes.
    bool anyCoreLogReached(qint64 bytes) const
    {
        for (CoreTransitioner* core : m_transitioner->coreTransitioners())
            if (QFileInfo(QString::fromStdString(core->thread().logPath())).size() >= bytes)
                return true;
        return false;
    }

    // Declared first and so destroyed last, after the transitioner that writes into it. Its
    // destructor removes the directory with its contents.
    QTemporaryDir m_dir;
    std::unique_ptr<SimSystem> m_system;
    std::unique_ptr<SystemTransitioner> m_transitioner;
    QString m_logFile;
};

} // namespace

TEST_F(LoggedRun, RunDirectoryHoldsTablesHeaderAndOneLogPerCore)
{
    runUntil(5);
    QDir run(QString::fromStdString(m_transitioner->logDirectory()));
    EXPECT_EQ(run.absolutePath(), QDir(m_dir.filePath("VantrelLog")).absolutePath());

    std::vector<std::string> header = lines(readFile(run.filePath("header.txt")));
    // Four log names, an empty line and the start time. The time differs from run to run, so it is
    // only checked for being there.
    ASSERT_EQ(header.size(), 6u);
    EXPECT_EQ((std::vector<std::string>(header.begin(), header.begin() + 5)),
              (std::vector<std::string>{"0.csv", "1.csv", "2.csv", "3.csv", ""}));
    EXPECT_FALSE(header[5].empty());

    for (const char* name : {"0.csv", "1.csv", "2.csv", "3.csv"}) {
        // runUntil(5) has made sure that each log holds rows, so rows[1] exists. Its timestamp
        // varies and is cut off at the first comma, leaving for instance ",4,4,P".
        std::vector<std::string> rows = lines(readFile(run.filePath(name)));
        ASSERT_FALSE(rows.empty()) << name;
        EXPECT_EQ(rows.front(), "timestamp,target,result,success");
        // From P0, the highest selectable state, up wraps to P3 (hardware index 4); the
        // boosted Pb0 is not selectable. Every move is confirmed by the machine.
        EXPECT_EQ(rows[1].substr(rows[1].find(',')), ",4,4,P") << name;
    }
}

TEST_F(LoggedRun, ConsolidatedLogMatchesTheGoldenFrameAndKeepsEveryRow)
{
    runUntil(8);
    QString run = QString::fromStdString(m_transitioner->logDirectory());
    // The tables and row counts must be read now: merging removes the run directory.
    std::string tables = readFile(QDir(run).filePath("pstateTables.csv"));
    std::size_t rowsPerCore[4];
    for (int core = 0; core < 4; ++core)
        rowsPerCore[core] = lines(readFile(QDir(run).filePath(QString("%1.csv").arg(core)))).size() - 1;

    m_transitioner->consolidateLogs(run.toStdString(), m_logFile.toStdString(), nullptr);
    EXPECT_FALSE(QDir(run).exists());

    std::string log = readFile(m_logFile);
    // The merged log has to begin with the table text byte for byte; what follows is cut off at
    // exactly that length.
    ASSERT_EQ(log.compare(0, tables.size(), tables), 0);
    std::vector<std::string> rest = lines(log.substr(tables.size()));
    ASSERT_GE(rest.size(), 4u);
    // The frame is fixed but for the start time.
    rest[0] = rest[0].substr(0, std::string("Run started: ").size());
    std::string frame = rest[0] + "\n" + rest[1] + "\n" + rest[2] + "\n" + rest[3] + "\n";
    EXPECT_EQ(tables + frame, readFile(QString(VANTREL_SOURCE_DIR) + "/tests/transition/golden/vesk-logged-run.csv"));

    std::size_t counted[4] = {0, 0, 0, 0};
    // The first four lines are the frame; the transitions come after it.
    for (std::size_t i = 4; i < rest.size(); ++i) {
        std::vector<std::string> fields;
        std::stringstream row(rest[i]);
        for (std::string field; std::getline(row, field, ',');)
            fields.push_back(field);
        // A timestamp and three columns for each of four cores make 13. getline yields no field
        // after a closing comma, so a row ending in empty columns comes out short and is padded
        // here.
        fields.resize(13);
        // Core c has its target at 1 + 3c, its result at 2 + 3c and its success at 3 + 3c; for
        // core 2 that is 7, 8 and 9. An empty target means that the row holds no transition of
        // this core.
        for (int core = 0; core < 4; ++core)
            if (!fields[1 + 3 * core].empty()) {
                ++counted[core];
                EXPECT_EQ(fields[3 + 3 * core], "P");
            }
    }
    // Equal counts show that merging neither dropped nor doubled a row, even where several cores
    // might share one line.
    for (int core = 0; core < 4; ++core)
        EXPECT_EQ(counted[core], rowsPerCore[core]) << core;
}

// The refusal says why the run directory could not be made.
TEST_F(LoggedRun, MissingParentDirectoryIsNamedAsTheReason)
{
    // This directory is never created, so the run directory has no place to go.
    const std::string parent = m_dir.filePath("gone").toStdString();
    m_transitioner->setLogFilePath(parent + "/VantrelLog.csv");
    try {
        m_transitioner->executeAll(nullptr);
        // FAIL records the failure and returns instead of throwing, so the catch below cannot
        // swallow it.
        FAIL();
    } catch (const TransitionLogsException& e) {
        EXPECT_EQ(std::string(e.what()), "Could not create temporary directory: " + parent
                                             + "/VantrelLog (its parent directory does not exist)");
    }
}

// A processor that could not be identified has no core and no log: the header names it
// after the start time, so that the merged log says which one the run left out.
TEST(LoggedRunWithoutAProcessor, HeaderNamesTheProcessorThatCouldNotBeIdentified)
{
    sim::Profile profile = sim::Profile::preset("vesk");
    sim::FaultProfile refusal;
    refusal.kind = sim::FaultProfile::Cpuid;
    refusal.reg = 1;
    refusal.cpu = 1;
    // The fault is part of the profile, so it is already in force when the system is built and its
    // processors are identified.
    profile.faults.push_back(refusal);
    SimSystem system(profile);
    QTemporaryDir dir;
    SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
    for (CoreTransitioner* core : transitioner.coreTransitioners())
        core->setOrderer(new PStateUpOrderer(core));
    transitioner.setLogFilePath(dir.filePath("VantrelLog.csv").toStdString());
    // Stopped at once: the header is written at the start, and no logged rows are needed.
    transitioner.executeAll(nullptr);
    transitioner.stopAll(false);

    std::vector<std::string> header = lines(readFile(QDir(dir.filePath("VantrelLog")).filePath("header.txt")));
    // Three log names without 1.csv, an empty line, the start time and the line about the
    // processor left out.
    ASSERT_EQ(header.size(), 6u);
    EXPECT_EQ((std::vector<std::string>(header.begin(), header.begin() + 4)),
              (std::vector<std::string>{"0.csv", "2.csv", "3.csv", ""}));
    EXPECT_FALSE(header[4].empty());
    EXPECT_EQ(header[5], "Left out: processor number 1 (the operating system's numbering; not identified: no answer "
                         "to CPUID function 1)");
}

TEST_F(LoggedRun, StaleRunDirectoryRefusesTheRun)
{
    // Stands for the directory an earlier, unmerged run leaves behind.
    ASSERT_TRUE(QDir().mkdir(m_dir.filePath("VantrelLog")));
    try {
        m_transitioner->executeAll(nullptr);
        FAIL();
    } catch (const TransitionLogsException& e) {
        EXPECT_EQ(std::string(e.what()), "Could not create temporary directory: "
                                             + QDir(m_dir.filePath("VantrelLog")).absolutePath().toStdString()
                                             + " (it exists already; a run whose logs were not merged leaves it: Tools > "
                                             "Reconsolidate Logs... merges them and removes it)");
    }
    // The refusal comes before any core's thread is started.
    for (CoreTransitioner* core : m_transitioner->coreTransitioners())
        EXPECT_FALSE(core->thread().isRunning());
}

// Failure rows read the core's state back into the holder that the core's column refills
// every 100 ms from the GUI thread; both sides read it under the core's mutex. Under
// ThreadSanitizer this run shows any access to the holder outside that mutex.
TEST_F(LoggedRun, FailureRowsReadTheStateBackWhileTheColumnRefreshesIt)
{
    constexpr uint32_t C001_0062 = 0xC0010062u;  // P-state control: every request fails
    m_system->machine().setTracing(false);
    // Reads still work, so a failed request can be followed by reading the state the core is in.
    m_system->machine().addFault(sim::Fault::msr(C001_0062, sim::Access::Write));
    std::atomic<bool> refreshing{true};
    std::atomic<int> refreshes{0};
    // The column goes on until it has refreshed once: on a busy machine the run may end
    // before this thread is first scheduled.
    std::thread column([&] {
        while (refreshing || refreshes == 0) {
            for (CoreTransitioner* core : m_transitioner->coreTransitioners()) {
                // Held from fetching the pointer until its text is made, since the run's thread
                // may refill the same holder in between.
                std::lock_guard<std::recursive_mutex> lock(core->mutex());
                CorePState* current = core->current();
                if (current && !PStateTransitionThread::pstateText(*current).empty())
                    ++refreshes;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    runUntil(20);
    // A failed assertion inside runUntil returns from that helper only, so the flag and the join
    // are still reached. Destroying a thread that was not joined would end the program.
    refreshing = false;
    column.join();
    EXPECT_GT(refreshes.load(), 0);

    for (CoreTransitioner* core : m_transitioner->coreTransitioners()) {
        // No request succeeded, so the core still has the state it started in, and each row must
        // show that state as its result. The threads have stopped, so no lock is needed.
        const std::string stayed = PStateTransitionThread::pstateText(*core->current());
        std::vector<std::string> rows = lines(readFile(QString::fromStdString(core->thread().logPath())));
        // The column names and at least 20 rows.
        ASSERT_GT(rows.size(), 20u);
        for (std::size_t i = 1; i < rows.size(); ++i) {
            std::vector<std::string> fields;
            std::stringstream row(rows[i]);
            for (std::string field; std::getline(row, field, ',');)
                fields.push_back(field);
            ASSERT_EQ(fields.size(), 4u) << rows[i];
            EXPECT_EQ(fields[2], stayed) << rows[i];
            EXPECT_EQ(fields[3], "F") << rows[i];
        }
    }
}

TEST_F(LoggedRun, ADiskThatFillsDuringTheRunKeepsTheRunDirectoryAndSaysSo)
{
    const qint64 limit = 4096;
    {
        // The limit holds for this block only; the merges below must be able to write a full-sized
        // file.
        FileSizeLimit full(limit);
        m_transitioner->executeAll(nullptr);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Waits until a log has filled up to the limit, so that later rows of that core have no
        // room.
        while (std::chrono::steady_clock::now() < deadline && !anyCoreLogReached(limit))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        m_transitioner->stopAll(false);
    }
    ASSERT_TRUE(anyCoreLogReached(limit));
    const std::string run = m_transitioner->logDirectory();
    try {
        m_transitioner->consolidateLogs(run, m_logFile.toStdString(), nullptr);
        FAIL() << "the cut logs were merged";
    } catch (const TransitionLogsException& e) {
        const std::string failure = e.what();
        // rfind with position 0 tests whether the text starts this way. Which core's log fills
        // first varies, so the file name in the middle is left out of the comparison.
        EXPECT_EQ(failure.rfind("Could not write log file: " + run + "/", 0), 0u) << failure;
        const std::string reason = " (File too large)";
        // The minimum keeps the offset from wrapping around when the message is shorter than the
        // reason; substr would then throw instead of letting the check fail.
        EXPECT_EQ(failure.substr(failure.size() - std::min(failure.size(), reason.size())), reason) << failure;
    }
    // The failed merge must leave the files in place, or the second attempt would have nothing to
    // merge.
    for (const char* name : {"header.txt", "pstateTables.csv", "0.csv", "3.csv"})
        EXPECT_TRUE(QFile::exists(QDir(QString::fromStdString(run)).filePath(name))) << name;

    // Asked for again, as Reconsolidate Logs does, the merge takes what the logs hold.
    m_transitioner->consolidateLogs(run, m_logFile.toStdString(), nullptr);
    // The directory goes once a merge has succeeded.
    EXPECT_FALSE(QDir(QString::fromStdString(run)).exists());
}

TEST_F(LoggedRun, AFullDiskAtTheStartRefusesTheRunAndLeavesNothing)
{
    const QString run = QDir(m_dir.filePath("VantrelLog")).absolutePath();
    {
        // 16 bytes are too few for the P-state tables, so the start fails while writing that file,
        // before a thread runs.
        FileSizeLimit full(16);
        try {
            m_transitioner->executeAll(nullptr);
            FAIL() << "the run started";
        } catch (const TransitionLogsException& e) {
            EXPECT_EQ(std::string(e.what()), "Could not write file: " + run.toStdString() + "/pstateTables.csv (File too large)");
        }
    }
    // Were the directory left behind, the next start would be refused as in
    // StaleRunDirectoryRefusesTheRun.
    EXPECT_FALSE(QDir(run).exists());
    for (CoreTransitioner* core : m_transitioner->coreTransitioners())
        EXPECT_FALSE(core->thread().isRunning());
}

// In automatic mode a Sorn core moves between Pb0 and P0 through the boost-aware source; the
// status reads right after a request still show the state the core leaves. Every move is
// confirmed: the run logs no failure row.
TEST(SornLoggedRun, AutomaticModeBetweenPb0AndP0LogsNoFailure)
{
    QTemporaryDir dir;
    SimSystem system("sorn");
    system.machine().setTracing(false);
    SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
    transitioner.setAutomaticMode(true);
    for (CoreTransitioner* core : transitioner.coreTransitioners()) {
        // Table indices 0 and 1 are Pb0 and P0, so the core goes back and forth across the boost
        // border.
        core->setOrderer(new PStateCustomOrderer({0, 1}, core));
        // No pause between steps, so a new request follows closely on the one before.
        core->setDelay(0);
    }
    transitioner.setLogFilePath(dir.filePath("VantrelLog.csv").toStdString());
    transitioner.executeAll(nullptr);
    const auto logged = [&transitioner] {
        // 200 rows and the line of column names.
        for (CoreTransitioner* core : transitioner.coreTransitioners())
            if (lines(readFile(QString::fromStdString(core->thread().logPath()))).size() < 201)
                return false;
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && !logged())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    transitioner.stopAll(false);
    // Asked again after the stop, since the loop also ends when the deadline passes.
    ASSERT_TRUE(logged());
    for (CoreTransitioner* core : transitioner.coreTransitioners()) {
        const std::vector<std::string> rows = lines(readFile(QString::fromStdString(core->thread().logPath())));
        // Starts at 1 to skip the column names. The text from the last comma on is the success
        // field, ",P" for a confirmed move; the first other row ends the test and is printed.
        for (std::size_t i = 1; i < rows.size(); ++i)
            ASSERT_EQ(rows[i].substr(rows[i].rfind(',')), ",P") << rows[i];
    }
}

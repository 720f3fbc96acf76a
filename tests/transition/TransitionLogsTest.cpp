/*
 * Merges the per-core CSV logs of a run into one log and checks the merged text, the exception
 * messages and what is left on disk. RunDirectory builds the input in a temporary directory:
 * addCore writes the logs, finish adds the table dump and the header that names them, and a test
 * may then damage files before it calls consolidate. A complete merge removes the run directory,
 * while a refused or failed one keeps it. Damaged rows are the case in between: the merged log is
 * written, an exception is thrown as a warning and the directory stays. The last tests cover the
 * naming of run directories and of core logs.
 */
#include "transition/CoreLogReader.h"
#include "transition/TransitionLogs.h"
#include "transition/TransitionLogsException.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void writeFile(const QString& path, const std::string& text)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << text;
}

// Read in binary mode, so that line ends are compared byte for byte. A file that cannot be opened
// gives an empty string.
std::string readFile(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A run directory as a logged run leaves it: table dump, header, one log per core.
class RunDirectory
{
public:
    RunDirectory() : m_run(m_temp.filePath("run")) { QDir().mkdir(m_run); }

    // The rows go in as given, without a line end added, so a test can leave the last line cut
    // off. The order of the calls is the order of the names in the header that finish writes.
    void addCore(const std::string& apicId, const std::string& rows)
    {
        m_cores.push_back(apicId + ".csv");
        writeFile(file(apicId + ".csv"), "timestamp,target,result,success\n" + rows);
    }
    // Writes one log name per line, an empty line and the start time. The file is replaced, so a
    // test can call this after finish to list other names than those added.
    void writeHeader(const std::vector<std::string>& names, const std::string& eol = "\n")
    {
        std::string text;
        for (const auto& name : names)
            text += name + eol;
        writeFile(file("header.txt"), text + eol + "Wed May 20 03:40:13 1998" + eol);
    }
    // Has to follow the addCore calls, since the header lists the cores added so far. Without one
    // it lists no logs at all.
    void finish(const std::string& tables = "PState source: msr\n\n")
    {
        writeFile(file("pstateTables.csv"), tables);
        writeHeader(m_cores);
    }
    QString file(const std::string& name) const { return QDir(m_run).filePath(QString::fromStdString(name)); }
    std::string dir() const { return m_run.toStdString(); }
    // The merged log lies beside the run directory and not in it, so it outlives the directory's
    // removal.
    std::string logFile() const { return m_temp.filePath("VantrelLog.csv").toStdString(); }
    QString tempPath(const char* name) const { return m_temp.filePath(name); }
    bool exists() const { return QDir(m_run).exists(); }

    // An exception from the merge passes through to the test, and the log is then not read here:
    // tests that expect one read the file themselves.
    std::string consolidate(std::vector<int>* progress = nullptr) const
    {
        TransitionLogs::consolidate(dir(), logFile(), [progress](int value) {
            if (progress)
                progress->push_back(value);
        });
        return readFile(QString::fromStdString(logFile()));
    }

private:
    // Declared before m_run, whose initial value is a path inside it. Its destructor removes what
    // a test has left behind, such as a kept run directory.
    QTemporaryDir m_temp;
    QString m_run;
    std::vector<std::string> m_cores;
};

// What a merge of cores 0 and 1 begins with when finish wrote the default table dump. A core's
// block is three columns wide: its APIC ID stands above the target, and the two commas after it
// step over result and success.
const char* const twoCoreHeader =
    "PState source: msr\n\n"
    "Run started: Wed May 20 03:40:13 1998\n\n"
    "  APICID:,                  0,,,                  1,,\n"
    "timestamp,target,result,success,target,result,success\n";

} // namespace

TEST(TransitionLogsConsolidate, MergesByTimestampWithEmptyBlocks)
{
    RunDirectory run;
    run.addCore("0", "0,1,1,P\n5,2,2,P\n9,3,0,F\n");
    run.addCore("1", "0,1,1,P\n5,2,2,P\n7,3,3,P\n");
    run.finish();

    // Rows with the same time share a line, as at 0 and 5. At 7 only core 1 has a row, so core 0's
    // three fields are empty and four commas follow the time; at 9 it is the other way round.
    EXPECT_EQ(run.consolidate(), std::string(twoCoreHeader)
                                     + "0,1,1,P,1,1,P\n"
                                       "5,2,2,P,2,2,P\n"
                                       "7,,,,3,3,P\n"
                                       "9,3,0,F,,,\n");
    EXPECT_FALSE(run.exists());
}

// What the header says of the run after its start time (the processors it left out) follows
// the start line in the merged log, above the column heads.
TEST(TransitionLogsConsolidate, NotesAfterTheStartTimeFollowTheStartLine)
{
    const std::string note = "Left out: processor number 1 (not identified: no answer to CPUID function 1)";
    RunDirectory run;
    run.addCore("0", "0,1,1,P\n");
    writeFile(run.file("pstateTables.csv"), "PState source: msr\n\n");
    // The note ends in CR LF and the lines before it in LF. The merged log must have plain LF
    // after the note, so the CR has to be dropped.
    writeFile(run.file("header.txt"), "0.csv\n\nWed May 20 03:40:13 1998\n" + note + "\r\n");
    EXPECT_EQ(run.consolidate(), "PState source: msr\n\n"
                                 "Run started: Wed May 20 03:40:13 1998\n"
                                     + note + "\n\n"
                                 "  APICID:,                  0,,\n"
                                 "timestamp,target,result,success\n"
                                 "0,1,1,P\n");
    EXPECT_FALSE(run.exists());
}

TEST(TransitionLogsConsolidate, EndedLogKeepsItsEmptyBlockAndRepeatedStampsGiveTwoRows)
{
    RunDirectory run;
    run.addCore("0", "3,1,1,P\n");
    run.addCore("1", "3,0x10/0x12,0x10/0x12,P\n3,2,2,P\n8,1,1,P\n");
    run.finish();

    // Core 1 has two rows at time 3. The first shares a line with core 0's only row, and the
    // second gets a line of its own under the same time. Core 0's log has ended by then, so its
    // block stays empty to the end. P-state texts such as 0x10/0x12 are passed on unchanged.
    EXPECT_EQ(run.consolidate(), std::string(twoCoreHeader)
                                     + "3,1,1,P,0x10/0x12,0x10/0x12,P\n"
                                       "3,,,,2,2,P\n"
                                       "8,,,,1,1,P\n");
}

TEST(TransitionLogsConsolidate, DayWrapsKeepRowsOrdered)
{
    RunDirectory run;
    // The times are milliseconds of the day, and one lower than its predecessor means that a day
    // of 86400000 has passed. So 3 after 86399990 becomes 86400003, 86399000 gets the same day
    // added and becomes 172799000, and 4 after it becomes 172800004 with two days.
    run.addCore("0", "86399990,1,1,P\n3,2,2,P\n86399000,1,1,P\n4,2,2,P\n");
    run.finish();
    std::string log = run.consolidate();
    EXPECT_NE(log.find("86399990,1,1,P\n86400003,2,2,P\n172799000,1,1,P\n172800004,2,2,P\n"),
              std::string::npos)
        << log;
}

TEST(TransitionLogsConsolidate, AcceptsCrlfAndDropsCutOffLastLine)
{
    RunDirectory run;
    // The last line ends after its second field with no line end, as when writing stopped in
    // mid-row. It is dropped without being counted as damage: consolidate returns normally here.
    run.addCore("4", "1,1,1,P\r\n2,2,2,F\r\n3,1");
    writeFile(run.file("pstateTables.csv"), "T\n");
    run.writeHeader({"4.csv"}, "\r\n");
    std::string log = run.consolidate();
    EXPECT_NE(log.find("Run started: Wed May 20 03:40:13 1998\n"), std::string::npos);
    EXPECT_NE(log.find("\n1,1,1,P\n2,2,2,F\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("\n3,"), std::string::npos);
}

TEST(TransitionLogsConsolidate, EmptyAndHeaderOnlyLogs)
{
    RunDirectory run;
    run.addCore("0", "");
    writeFile(run.file("1.csv"), "");
    run.finish();
    // finish listed only core 0, because 1.csv was written without addCore. The header is written
    // again to name both logs.
    run.writeHeader({"0.csv", "1.csv"});
    std::vector<int> progress;
    std::string log = run.consolidate(&progress);
    // A log with just its header row and one with no bytes are both accepted. Their columns appear
    // in the merged log with no rows beneath them.
    EXPECT_EQ(log, twoCoreHeader);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
}

TEST(TransitionLogsConsolidate, ProgressStaysBelowHundredUntilCleanUp)
{
    RunDirectory run;
    std::string rows;
    // Core 0 gets 200 rows and core 1 a single one, so the progress has to go on after one of the
    // logs has ended.
    for (int i = 0; i < 200; ++i)
        rows += std::to_string(i) + ",1,1,P\n";
    run.addCore("0", rows);
    run.addCore("1", "0,1,1,P\n");
    run.finish();
    std::vector<int> progress;
    run.consolidate(&progress);
    ASSERT_GE(progress.size(), 2u);
    // The last value is left out of the bound, as it is the one that must be 100. The earlier ones
    // may repeat but not fall, and stop at 99 because the merge is not done until the run
    // directory has been cleaned up.
    for (std::size_t i = 0; i + 1 < progress.size(); ++i) {
        EXPECT_LE(progress[i], 99);
        EXPECT_LE(progress[i], progress[i + 1]);
    }
    EXPECT_EQ(progress.back(), 100);
}

TEST(TransitionLogsConsolidate, Refusals)
{
    struct Case {
        const char* name;
        // Applied after finish, to a directory that would otherwise merge.
        std::function<void(RunDirectory&)> damage;
        std::string expected; // "@" stands for the run directory
    };
    const std::vector<Case> cases = {
        {"missing header", [](RunDirectory& r) { QFile::remove(r.file("header.txt")); },
         "Could not open log header. No logs to consolidate."},
        {"missing table dump", [](RunDirectory& r) { QFile::remove(r.file("pstateTables.csv")); },
         "Could not open PState Table from log."},
        {"missing core log", [](RunDirectory& r) { QFile::remove(r.file("1.csv")); },
         "Could not open core log file: @/1.csv"},
        {"parent path in header", [](RunDirectory& r) { r.writeHeader({"0.csv", "../victim.csv"}); },
         "Could not open core log file: ../victim.csv"},
        {"absolute path in header",
         [](RunDirectory& r) { r.writeHeader({r.tempPath("victim.csv").toStdString()}); },
         "Could not open core log file: "},
    };
    for (const Case& c : cases) {
        RunDirectory run;
        run.addCore("0", "0,1,1,P\n");
        run.addCore("1", "0,1,1,P\n");
        run.finish();
        // A well-formed log outside the run directory. Since its content would merge, the refusal
        // can come only from the name in the header, and the checks below make sure that the file
        // is still there.
        writeFile(run.tempPath("victim.csv"), "timestamp,target,result,success\n0,1,1,P\n");
        c.damage(run);
        std::string expected = c.expected;
        std::size_t at = expected.find('@');
        if (at != std::string::npos)
            expected.replace(at, 1, run.dir());
        try {
            run.consolidate();
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const TransitionLogsException& e) {
            // Compared as a prefix, because the message may go on after the expected text: in the
            // case of the absolute path it goes on with a path that differs from run to run.
            EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << c.name;
        }
        EXPECT_TRUE(run.exists()) << c.name;
        EXPECT_TRUE(QFile::exists(run.tempPath("victim.csv"))) << c.name;
        EXPECT_TRUE(QFile::exists(run.file("0.csv"))) << c.name;
    }
}

// The refusal names the log file by its absolute path and says why, as the per-core logs'
// failures do.
TEST(TransitionLogsConsolidate, UnwritableLogFileIsRefusedWithItsPathAndTheReason)
{
    struct Case {
        const char* name;
        std::string logFile; // relative to the run's parent directory
        bool makeDirectory;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"missing directory", "no/such/dir/log.csv", false, "No such file or directory"},
        {"a directory", "logs.csv", true, "Is a directory"},
    };
    for (const Case& c : cases) {
        RunDirectory run;
        run.addCore("0", "0,1,1,P\n");
        run.finish();
        const QString absolute = run.tempPath(c.logFile.c_str());
        if (c.makeDirectory) {
            // A directory at the log's own path makes opening it for writing fail with "Is a
            // directory".
            ASSERT_TRUE(QDir().mkdir(absolute));
        }
        const QString working = QDir::currentPath();
        // The log file is passed as a relative name, so the working directory has to be the run's
        // parent for it to mean the path that the message must show.
        ASSERT_TRUE(QDir::setCurrent(run.tempPath("")));
        std::string failure;
        try {
            TransitionLogs::consolidate(run.dir(), c.logFile, nullptr);
        } catch (const TransitionLogsException& e) {
            failure = e.what();
        }
        // Restored before the checks and before the temporary directory goes away: the working
        // directory belongs to the whole process and would affect the next round and later tests.
        QDir::setCurrent(working);
        EXPECT_EQ(failure, "Could not create log file: " + absolute.toStdString() + " (" + c.reason + ")") << c.name;
        EXPECT_TRUE(QFile::exists(run.file("0.csv"))) << c.name;
    }
}

TEST(TransitionLogsConsolidate, AFailedWriteOfTheMergedLogKeepsTheRunDirectory)
{
    RunDirectory run;
    run.addCore("0", "0,1,1,P\n");
    run.finish();
    try {
        // /dev/full can be opened, but writes to it fail for lack of space. That is why the
        // message speaks of writing the log and not of creating it.
        TransitionLogs::consolidate(run.dir(), "/dev/full", nullptr);
        FAIL();
    } catch (const TransitionLogsException& e) {
        EXPECT_EQ(std::string(e.what()), "Could not write log file: /dev/full (No space left on device)");
    }
    EXPECT_TRUE(QFile::exists(run.file("0.csv")));
    EXPECT_TRUE(QFile::exists(run.file("header.txt")));
}

// The user's earlier log is replaced only by a complete merge, which keeps its permissions
// and the link it may be reached through; a merge cut short leaves it whole and nothing
// beside it.
TEST(TransitionLogsConsolidate, TheEarlierLogIsReplacedOnlyByACompleteMerge)
{
    struct Case {
        const char* name;
        rlim_t limit; // 0: none
        bool throughLink;
    };
    const std::vector<Case> cases = {
        {"complete", 0, false},
        {"cut by a file-size limit", 16384, false},
        {"complete through a link", 0, true},
        {"cut through a link", 16384, true},
    };
    // These rows come to 42890 bytes, well over the limit of 16384, so the limited cases fail
    // part-way through the merge and not at its start.
    std::string rows;
    for (int i = 0; i < 4000; ++i)
        rows += std::to_string(i) + ",1,1,P\n";
    for (const Case& c : cases) {
        RunDirectory run;
        run.addCore("0", rows);
        run.finish();
        // Through a link, the earlier log is a file of another name and the log path is a symbolic
        // link to it. Content and permissions are checked on this file, so a merge that replaced
        // the link itself would be noticed.
        const QString earlier = c.throughLink ? run.tempPath("earlier.csv") : QString::fromStdString(run.logFile());
        writeFile(earlier, "earlier run\n");
        const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        ASSERT_TRUE(QFile::setPermissions(earlier, mode));
        if (c.throughLink) {
            ASSERT_TRUE(QFile::link(earlier, QString::fromStdString(run.logFile())));
        }
        // Taken while the run directory exists, so its name "run" is in the list.
        QStringList before = QDir(run.tempPath("")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        before.sort();

        std::string failure;
        try {
            // Set up after the input files have been written, since the core's log would not fit
            // within the limit either. With a limit of 0 the pointer stays null and nothing is
            // restricted.
            std::unique_ptr<FileSizeLimit> limit(c.limit ? new FileSizeLimit(c.limit) : nullptr);
            TransitionLogs::consolidate(run.dir(), run.logFile(), nullptr);
        } catch (const TransitionLogsException& e) {
            failure = e.what();
        }

        const std::string log = readFile(earlier);
        if (c.limit) {
            EXPECT_EQ(failure, "Could not write log file: " + run.logFile() + " (File too large)") << c.name;
            EXPECT_TRUE(log == "earlier run\n") << c.name << ": the log holds " << log.size() << " bytes";
            EXPECT_TRUE(run.exists()) << c.name;
        } else {
            EXPECT_EQ(failure, "") << c.name;
            EXPECT_NE(log.find("\n3999,1,1,P\n"), std::string::npos) << c.name;
            EXPECT_FALSE(run.exists()) << c.name;
        }
        // Keeps Qt's owner, group and other bits and masks out the user bits, which tell what the
        // current user may do and so depend on who runs the test.
        const QFile::Permissions ownerGroupOther(0x7077);
        EXPECT_EQ(QFile::permissions(earlier) & ownerGroupOther, mode) << c.name;
        EXPECT_EQ(QFileInfo(QString::fromStdString(run.logFile())).isSymLink(), c.throughLink) << c.name;
        QStringList after = QDir(run.tempPath("")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        // A complete merge has removed the run directory, so its name is put back before the lists
        // are compared. A further name in the list would be a file the merge left beside the log.
        if (!c.limit)
            after << "run";
        after.sort();
        EXPECT_EQ(after, before) << c.name << ": " << after.join(' ').toStdString();
    }
}

// A second hard link would be split from the log by a rename: such a log is written in
// place, as before, and keeps its links; a merge that does not fit is refused all the same,
// and the earlier log stays whole on both names.
TEST(TransitionLogsConsolidate, ALogWithASecondHardLinkIsWrittenInPlace)
{
    std::string rows;
    for (int i = 0; i < 4000; ++i)
        rows += std::to_string(i) + ",1,1,P\n";
    for (rlim_t limit : {rlim_t(0), rlim_t(16384)}) {
        RunDirectory run;
        run.addCore("0", rows);
        run.finish();
        const QString log = QString::fromStdString(run.logFile());
        const QString other = run.tempPath("other.csv");
        writeFile(log, "earlier run\n");
        // Gives the log a second name for the same inode. A rename over the first name would leave
        // the second one with the old text.
        ASSERT_EQ(::link(log.toLocal8Bit().constData(), other.toLocal8Bit().constData()), 0);
        struct stat before;
        ASSERT_EQ(::stat(log.toLocal8Bit().constData(), &before), 0);

        std::string failure;
        try {
            std::unique_ptr<FileSizeLimit> limited(limit ? new FileSizeLimit(limit) : nullptr);
            TransitionLogs::consolidate(run.dir(), run.logFile(), nullptr);
        } catch (const TransitionLogsException& e) {
            failure = e.what();
        }

        struct stat after;
        ASSERT_EQ(::stat(log.toLocal8Bit().constData(), &after), 0);
        // The same inode number and a link count of 2 show that the file was written to and not
        // replaced.
        EXPECT_EQ(after.st_ino, before.st_ino) << limit;
        EXPECT_EQ(after.st_nlink, 2u) << limit;
        EXPECT_TRUE(readFile(other) == readFile(log)) << limit << ": the two names show different files";
        if (limit) {
            EXPECT_EQ(failure, "Could not write log file: " + run.logFile() + " (File too large)");
            // The earlier text has to survive although the log is written in place, so a failed
            // merge must not have cut or overwritten it.
            EXPECT_TRUE(readFile(log) == "earlier run\n") << "the log holds " << readFile(log).size() << " bytes";
            EXPECT_TRUE(QFile::exists(run.file("0.csv")));
        } else {
            EXPECT_EQ(failure, "");
            EXPECT_NE(readFile(other).find("\n3999,1,1,P\n"), std::string::npos);
            EXPECT_FALSE(run.exists());
        }
        // Lists files only, so the run directory kept by the limited round does not show up. A
        // leftover file of the merge would.
        QStringList names = QDir(run.tempPath("")).entryList(QDir::Files | QDir::System);
        names.sort();
        EXPECT_EQ(names, QStringList({"VantrelLog.csv", "other.csv"})) << names.join(' ').toStdString();
    }
}

// A log its user made read-only is refused, whoever merges: root, whom no mode bit stops,
// would otherwise replace it. It stays as it was, and so do the per-core logs.
TEST(TransitionLogsConsolidate, AReadOnlyLogIsRefusedWhoeverMerges)
{
    RunDirectory run;
    run.addCore("0", "0,1,1,P\n");
    run.finish();
    const QString log = QString::fromStdString(run.logFile());
    writeFile(log, "earlier run\n");
    // Done after the earlier text is written, because an ordinary user could not open the file for
    // writing afterwards.
    ASSERT_EQ(::chmod(log.toLocal8Bit().constData(), 0444), 0);
    std::string failure;
    try {
        TransitionLogs::consolidate(run.dir(), run.logFile(), nullptr);
    } catch (const TransitionLogsException& e) {
        failure = e.what();
    }
    // The message is the one for creating the log: the refusal comes before a row is written.
    EXPECT_EQ(failure, "Could not create log file: " + run.logFile() + " (Permission denied)");
    EXPECT_EQ(readFile(log), "earlier run\n");
    EXPECT_EQ(QFileInfo(log).permissions() & QFile::Permissions(0x7077), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_TRUE(QFile::exists(run.file("0.csv")));
}

// A reader of a piped log that goes away part-way: the merge fails with the reason and keeps
// the run directory; the program lives on (the broken pipe's signal would end it).
TEST(TransitionLogsConsolidate, APipedLogWhoseReaderGoesAwayFailsWithTheReason)
{
    std::string rows;
    for (int i = 0; i < 40000; ++i)
        rows += std::to_string(i) + ",1,1,P\n"; // more than a pipe holds
    RunDirectory run;
    run.addCore("0", rows);
    run.finish();
    const std::string pipe = run.logFile();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opened before the merge starts, because opening a pipe for writing waits until it has a
    // reader. Without O_NONBLOCK this call would in turn wait for a writer.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string failure;
    // The merge needs its own thread: it blocks as soon as the pipe is full, and this thread has
    // to close the reading end meanwhile. The failure text needs no lock, as it is read after the
    // join.
    std::thread merge([&] {
        try {
            TransitionLogs::consolidate(run.dir(), pipe, nullptr);
        } catch (const TransitionLogsException& e) {
            failure = e.what();
        }
    });
    // The reader goes once the merge has written (or, should it be refused at once, the
    // guard's time has passed); either way the merge cannot wait for it for ever.
    pollfd ready{reader, POLLIN, 0};
    ::poll(&ready, 1, 60000);
    ::close(reader);
    merge.join();
    EXPECT_EQ(failure, "Could not write log file: " + pipe + " (Broken pipe)");
    EXPECT_TRUE(QFile::exists(run.file("0.csv")));
}

// A merge killed while it wrote leaves its file beside the log; the next merge of that log
// removes it once its process has gone, and leaves alone what is not its own.
TEST(TransitionLogsConsolidate, AFileLeftByAKilledMergeIsRemovedByTheNextMerge)
{
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        ::_exit(0);
    // The child has to be reaped, since an ended process that nobody has waited for still holds
    // its process ID. After this the ID stands for a process that has gone.
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string gone = std::to_string(ended);
    // The parent of the test process serves as an ID whose process is still running.
    const std::string living = std::to_string(::getppid());

    RunDirectory run;
    run.addCore("0", "0,1,1,P\n");
    run.finish();
    // The names consist of the log's file name, ".merge-", the process ID and a number. Both
    // numbers must be recognised, not just 0.
    const std::vector<std::string> removed = {"VantrelLog.csv.merge-" + gone + "-0",
                                              "VantrelLog.csv.merge-" + gone + "-17"};
    // Each name misses one condition for removal: the process still lives, the last part is no
    // number, there is no last part, the file belongs to another log, or something follows the
    // number.
    const std::vector<std::string> kept = {"VantrelLog.csv.merge-" + living + "-0",
                                           "VantrelLog.csv.merge-" + gone + "-x",
                                           "VantrelLog.csv.merge-" + gone,
                                           "Other.csv.merge-" + gone + "-0",
                                           "VantrelLog.csv.merge-" + gone + "-1.keep"};
    for (const auto& names : {removed, kept})
        for (const std::string& name : names)
            writeFile(run.tempPath(name.c_str()), "part of a merge\n");

    run.consolidate();
    for (const std::string& name : removed)
        EXPECT_FALSE(QFile::exists(run.tempPath(name.c_str()))) << name;
    for (const std::string& name : kept)
        EXPECT_EQ(readFile(run.tempPath(name.c_str())), "part of a merge\n") << name;
}

// A header that lists no logs has nothing to merge: the user's log file and the directory
// stay as they were.
TEST(TransitionLogsConsolidate, HeaderWithoutLogsIsRefusedAndRemovesNothing)
{
    RunDirectory run;
    // No core was added, so the header holds just the empty line and the start time.
    run.finish();
    writeFile(QString::fromStdString(run.logFile()), "kept\n");
    try {
        run.consolidate();
        FAIL();
    } catch (const TransitionLogsException& e) {
        EXPECT_EQ(std::string(e.what()), "No logs to consolidate");
    }
    EXPECT_TRUE(QFile::exists(run.file("header.txt")));
    EXPECT_TRUE(QFile::exists(run.file("pstateTables.csv")));
    // The refusal has to come before the log is opened for writing, or the user's text would be
    // lost.
    EXPECT_EQ(readFile(QString::fromStdString(run.logFile())), "kept\n");
}

// Damaged rows (a time that the thread's clock, counting modulo one day, cannot show; no
// fields or too many; an endless line, also the last one without a line end that a crash
// leaves) are left out and counted; the good rows are merged under their own cores, and the
// directory is kept for the user to look at.
TEST(TransitionLogsConsolidate, DamagedRowsAreCountedLeftOutAndKeepTheDirectory)
{
    struct Case {
        const char* name;
        std::vector<std::string> logs; // one whole file per core, header row included
        std::string merged;
        // The number of rows the message must give. An unfinished last line of ordinary length is
        // not counted, as the test with the cut-off line shows, but one that is overlong or made
        // of NUL bytes is.
        int damaged;
    };
    const std::string longLine(3 << 20, '7');
    const std::string crashTail(70000, '\0');
    const std::string h = "timestamp,target,result,success\n";
    // A damaged row must not disturb the day count. In the second case 3 is compared with the good
    // 5 before it, so one day is added and it becomes 86400003. In the third, 6 follows 5 and
    // stays 6; had the huge time been taken as its predecessor, a day would have been added. In
    // the last case the rows with five and six fields go as a whole, so their extra fields cannot
    // slip into the block of core 1.
    const std::vector<Case> cases = {
        {"the 27-byte log", {"\n9066119335761639650\n\n"}, "", 2},
        {"time near the end of the count", {h + "5,1,1,P\n18446744073709551615,2,2,P\n3,1,1,P\n"},
         "5,1,1,P\n86400003,1,1,P\n", 1},
        {"time beyond one day after a normal row", {h + "5,1,1,P\n9066119335761639650,2,2,P\n6,1,1,P\n"},
         "5,1,1,P\n6,1,1,P\n", 1},
        {"endless line", {h + "1,1,1,P\n" + longLine + "\n2,2,2,P\n"}, "1,1,1,P\n2,2,2,P\n", 1},
        {"no fields and bad time", {h + "1,1,1,P\nxyz\n1x,2,2,P\n2,2,2,P\n"}, "1,1,1,P\n2,2,2,P\n", 2},
        {"crash tail without a line end", {h + "1,1,1,P\n" + crashTail}, "1,1,1,P\n", 1},
        {"overlong last line without a line end", {h + "1,1,1,P\n" + longLine}, "1,1,1,P\n", 1},
        {"nothing but NUL bytes", {std::string(70000, '\0')}, "", 1},
        {"one block of NUL bytes", {std::string(4096, '\0')}, "", 1},
        {"a few NUL bytes", {std::string(40, '\0')}, "", 1},
        {"NUL bytes after the rows", {h + "1,1,1,P\n" + std::string(30, '\0')}, "1,1,1,P\n", 1},
        {"NUL bytes beside a sound core", {std::string(4096, '\0'), h + "1,3,3,P\n"}, "1,,,,3,3,P\n", 1},
        {"more than four fields beside a sound core",
         {h + "1,1,1,P,0\r\n2,2,2,P\n3,1,1,P,,\n", h + "1,3,3,P\n3,2,2,P\n"},
         "1,,,,3,3,P\n2,2,2,P,,,\n3,,,,2,2,P\n", 2},
    };
    for (const Case& c : cases) {
        RunDirectory run;
        std::vector<std::string> names;
        std::string frame = "PState source: msr\n\nRun started: Wed May 20 03:40:13 1998\n\n  APICID:";
        std::string columns = "timestamp";
        for (std::size_t core = 0; core < c.logs.size(); ++core) {
            names.push_back(std::to_string(core) + ".csv");
            // Written directly and not through addCore, which would put a sound header row in
            // front of the damaged content.
            writeFile(run.file(names.back()), c.logs[core]);
            frame += ",                  " + std::to_string(core) + ",,";
            columns += ",target,result,success";
        }
        frame += "\n" + columns + "\n";
        writeFile(run.file("pstateTables.csv"), "PState source: msr\n\n");
        run.writeHeader(names);
        // The exception comes after the merge has written its log, so the text can be compared
        // below although consolidate threw.
        try {
            run.consolidate();
            ADD_FAILURE() << c.name << ": no warning";
        } catch (const TransitionLogsException& e) {
            EXPECT_EQ(std::string(e.what()), std::to_string(c.damaged) + " damaged rows were left out of "
                                                 + run.logFile() + "; the logs are kept in " + run.dir())
                << c.name;
        }
        EXPECT_EQ(readFile(QString::fromStdString(run.logFile())), frame + c.merged) << c.name;
        EXPECT_TRUE(QFile::exists(run.file("0.csv"))) << c.name;
    }
}

TEST(TransitionLogsConsolidate, MalformedInputNeverCrashes)
{
    // A fixed seed gives the same 300 rounds in each run, so a failing round can be repeated.
    std::mt19937 random(20261216);
    // Taken from the characters of real rows, with the comma three times so that lines more often
    // split into several fields. Line ends, CR and blanks are there to make short, empty and oddly
    // ended lines.
    const std::string alphabet = "0123456789,,,\n\r PF-x/";
    for (int round = 0; round < 300; ++round) {
        RunDirectory run;
        int cores = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < cores; ++c) {
            std::string rows;
            int length = static_cast<int>(random() % 200);
            for (int i = 0; i < length; ++i)
                rows += alphabet[random() % alphabet.size()];
            run.addCore(std::to_string(c), rows);
        }
        run.finish();
        try {
            run.consolidate();
        } catch (const TransitionLogsException& e) {
            // Damaged rows: the good ones are merged and the directory stays.
            EXPECT_NE(std::string(e.what()).find(" damaged rows were left out of "), std::string::npos) << e.what();
            EXPECT_TRUE(run.exists());
        }
        // Holds with and without the exception: the column heads are written even when no row is
        // left to merge.
        EXPECT_NE(readFile(QString::fromStdString(run.logFile())).find("timestamp"), std::string::npos);
    }
}

TEST(TransitionLogsRunDirectory, BesideTheLogFile)
{
    // Only the last extension is taken off, so run.2.csv gives run.2. A log without an extension
    // gets ".run" appended, as the directory would otherwise have the same path as the log.
    EXPECT_EQ(TransitionLogs::runDirectoryFor("/logs/run.csv"), "/logs/run");
    EXPECT_EQ(TransitionLogs::runDirectoryFor("/logs/run.2.csv"), "/logs/run.2");
    EXPECT_EQ(TransitionLogs::runDirectoryFor("/logs/VantrelLog"), "/logs/VantrelLog.run");
}

TEST(TransitionLogsRunDirectory, PlainFileNames)
{
    EXPECT_TRUE(TransitionLogs::isPlainFileName("12.csv"));
    // Refused are the empty name, the two dot names, and names with a slash, a backslash or a
    // colon, which could lead out of the run directory on one platform or another.
    for (const char* name : {"", ".", "..", "../x", "a/b", "/abs.csv", "c:x", "a\\b"})
        EXPECT_FALSE(TransitionLogs::isPlainFileName(name)) << name;
}

// A run directory named relative to the working directory goes away with its logs, as an
// absolute one does.
TEST(TransitionLogsConsolidate, RelativeRunDirectoryIsRemoved)
{
    RunDirectory run;
    run.addCore("0", "0,1,1,P\n");
    run.addCore("1", "0,1,1,P\n");
    run.finish();
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(run.tempPath("")));
    try {
        TransitionLogs::consolidate("run", "VantrelLog.csv", nullptr);
    } catch (...) {
        QDir::setCurrent(working);
        throw;
    }
    QDir::setCurrent(working);
    EXPECT_FALSE(run.exists());
    EXPECT_EQ(readFile(run.tempPath("VantrelLog.csv")), std::string(twoCoreHeader) + "0,1,1,P,1,1,P\n");
}

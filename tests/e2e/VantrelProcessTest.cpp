// The built vantrel executable run as a separate process on the simulated machine, as a
// script runs it: options, exit codes, files left behind, and the boxes it answers itself
// (VANTREL_NONINTERACTIVE=1 writes them on standard error).

#include "platform/win32/PowerPolicyStore.h"
#include "tests/support/TemporaryAccount.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <signal.h>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every process is bounded; a run that hangs fails its test instead of the suite.
const int PROCESS_TIMEOUT_MS = 120000;
// A run that should end on its own within a few seconds; one still running after this waits
// for something that never comes, and is killed so that its test fails.
const int HANG_BOUND_MS = 60000;

struct Outcome
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// A child whose files may not grow past the limit, with SIGXFSZ as a service manager or a
// shell leaves it: not ignored, so that only the child itself can stop it killing.
class LimitedProcess : public QProcess
{
public:
    explicit LimitedProcess(rlim_t fileSizeLimit) : m_limit(fileSizeLimit) {}

protected:
    void setupChildProcess() override
    {
        ::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
            limit.rlim_cur = m_limit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
    }

private:
    rlim_t m_limit;
};

QString vantrelPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../vantrel");
}

class VantrelProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QFileInfo(vantrelPath()).isExecutable()) << "build the vantrel target: " << vantrelPath().toStdString();
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Its own directory, power-scheme store and lock directory (so that processes of
    // other tests never meet its single-instance mutex), no display and nobody at the desk.
    // A user who does not own the runtime directory gets one from Qt in TMPDIR: in the test's
    // directory too.
    QProcessEnvironment environment(const QString& machine = QString()) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VANTREL_NONINTERACTIVE", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VANTREL_POWER_STATE", path("power.json"));
        env.insert("XDG_RUNTIME_DIR", m_dir.path());
        env.insert("TMPDIR", m_dir.path());
        env.remove("VANTREL_HELP_VIEWER");
        if (machine.isEmpty())
            env.remove("VANTREL_MACHINE");
        else
            env.insert("VANTREL_MACHINE", machine);
        return env;
    }

    void start(QProcess& process, const QStringList& arguments, const QProcessEnvironment& env) const
    {
        process.setWorkingDirectory(m_dir.path());
        process.setProcessEnvironment(env);
        process.start(vantrelPath(), arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    static Outcome finish(QProcess& process, int timeoutMs = PROCESS_TIMEOUT_MS)
    {
        Outcome outcome;
        outcome.finished = process.waitForFinished(timeoutMs);
        if (!outcome.finished) {
            process.kill();
            process.waitForFinished(10000);
        }
        outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.out = QString::fromUtf8(process.readAllStandardOutput());
        outcome.err = QString::fromUtf8(process.readAllStandardError());
        return outcome;
    }

    Outcome run(const QStringList& arguments, const QString& machine = QString())
    {
        QProcess process;
        start(process, arguments, environment(machine));
        return finish(process);
    }

    // Waits until the process has written the text on standard error (bounded).
    static bool waitForError(QProcess& process, QString& seen, const QString& text)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < PROCESS_TIMEOUT_MS && process.state() == QProcess::Running) {
            process.waitForReadyRead(200);
            seen += QString::fromUtf8(process.readAllStandardError());
            if (seen.contains(text))
                return true;
        }
        return false;
    }

    // Everything in the test's directory goes, also what was made unwritable.
    void emptyTheDirectory() const
    {
        for (const QString& name : QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            ::chmod(path(name).toLocal8Bit().constData(), 0755);
            if (!QFile::remove(path(name)))
                QDir(path(name)).removeRecursively();
        }
    }

    // The simulated machine's profile for run(..., path("machine.json")).
    void writeProfile(const QString& json) const
    {
        QFile profile(path("machine.json"));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        profile.write(json.toUtf8());
    }

    QTemporaryDir m_dir;
};

// The "F" results in a merged log's transition lines.
int failedTransitions(const QString& log)
{
    return log.count(QRegularExpression(",F(?=,|\\n|$)"));
}

std::string describe(const Outcome& outcome)
{
    return "exit " + std::to_string(outcome.exitCode) + "\nstderr tail:\n" + outcome.err.right(1500).toStdString();
}

TEST_F(VantrelProcessTest, LoopRunOnEveryCoreMergesItsLogsAndExits)
{
    const Outcome outcome = run({"-loop", "3", "-log", "VantrelLog.csv", "-quit"});
    ASSERT_TRUE(outcome.finished) << describe(outcome);
    EXPECT_EQ(outcome.exitCode, 0) << describe(outcome);
    EXPECT_TRUE(outcome.out.contains("Loop: 3\n"));
    EXPECT_FALSE(outcome.err.contains("CPU not supported."));
    QFile log(path("VantrelLog.csv"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << describe(outcome);
    EXPECT_TRUE(log.readAll().startsWith("PState source: "));
    // The run directory is removed once its logs are merged.
    EXPECT_FALSE(QFileInfo::exists(path("VantrelLog")));
}

TEST_F(VantrelProcessTest, TimedRunUsesTheDefaultLogFileAndExits)
{
    const Outcome outcome = run({"-run", "2000", "-quit"});
    ASSERT_TRUE(outcome.finished) << describe(outcome);
    EXPECT_EQ(outcome.exitCode, 0) << describe(outcome);
    EXPECT_TRUE(QFileInfo(path("VantrelLog.csv")).size() > 0) << describe(outcome);
    EXPECT_FALSE(QFileInfo::exists(path("VantrelLog")));
}

TEST_F(VantrelProcessTest, UnloggedRunWritesNoRunDirectoryNorLog)
{
    const Outcome outcome = run({"-mode", "Random", "-delay", "10", "-logenable", "0", "-run", "500", "-quit"});
    ASSERT_TRUE(outcome.finished) << describe(outcome);
    EXPECT_EQ(outcome.exitCode, 0) << describe(outcome);
    const QStringList left = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_FALSE(left.contains("VantrelLog")) << left.join(' ').toStdString();
    EXPECT_FALSE(left.contains("VantrelLog.csv")) << left.join(' ').toStdString();
    EXPECT_FALSE(outcome.err.contains("Consolidating")) << describe(outcome);
}

struct DialogCase
{
    QStringList arguments;
    QString expected;
};

TEST_F(VantrelProcessTest, HelpAndWrongOptionsShowTheDialogAndExitZero)
{
    const std::vector<DialogCase> cases = {
        {{"-help"}, "Commandline Parameters: Commandline Parameters"},
        {{"-?"}, "Commandline Parameters: "},
        {{"-bogus"}, "Commandline Error: Unknown command: -bogus"},
        {{"-delay", "10ms"}, "Commandline Error: Delay must be specified as an integer."},
        {{"-load", "missing.vnx"}, "Commandline Error: Could not load configuration file: missing.vnx"},
    };
    for (const DialogCase& c : cases) {
        const Outcome outcome = run(c.arguments);
        ASSERT_TRUE(outcome.finished) << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 0) << describe(outcome);
        EXPECT_TRUE(outcome.err.contains(c.expected)) << c.expected.toStdString() << "\n" << describe(outcome);
    }
}

// A script that asked for an unattended run (-quit with -run or -loop) and got none learns
// it from the exit code; without -quit the dialog alone answers, as before.
TEST_F(VantrelProcessTest, UnattendedRunThatNeverRanExitsOne)
{
    QFile notXml(path("notxml.vnx"));
    ASSERT_TRUE(notXml.open(QIODevice::WriteOnly));
    notXml.write("this is not a configuration\n");
    notXml.close();
    const std::vector<DialogCase> cases = {
        {{"-load", "missing.vnx", "-loop", "1", "-quit"}, "Could not load configuration file: missing.vnx"},
        {{"-run", "500", "-load", "notxml.vnx", "-quit"}, "Could not load configuration file: notxml.vnx"},
        {{"-mode", "Custom", "1,x", "-loop", "1", "-q"}, "Non-integer PState index in custom ordering: x"},
        {{"-delay", "1000000", "-run", "300", "-quit"}, "Delay must be specified as an integer from 0 to 999999."},
    };
    for (const DialogCase& c : cases) {
        const Outcome outcome = run(c.arguments);
        ASSERT_TRUE(outcome.finished) << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 1) << c.arguments.join(' ').toStdString() << "\n" << describe(outcome);
        EXPECT_TRUE(outcome.err.contains(c.expected)) << c.expected.toStdString() << "\n" << describe(outcome);
        EXPECT_FALSE(QFileInfo::exists(path("VantrelLog.csv")));
    }
}

struct PipedLoadCase
{
    const char* load;  // the -load option as a shell writes it
    int exitCode;
    const char* stdoutText;
};

// Inputs whose size no file system tells: a pipe (a shell's process substitution) and a
// device without end. At most the size limit and one byte are read; more is refused with the
// size error, and the unattended run that never ran exits 1.
TEST_F(VantrelProcessTest, ConfigurationsFromPipesAndDevicesAreReadUpToTheSizeLimit)
{
    QFile big(path("big.vnx"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("<XVR_Vantrel><!--" + QByteArray(5 << 20, 'x') + "--></XVR_Vantrel>\n");
    big.close();
    QFile small(path("small.vnx"));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write("<XVR_Vantrel><syncdelay>5</syncdelay></XVR_Vantrel>\n");
    small.close();
    const std::vector<PipedLoadCase> cases = {
        {"/dev/zero", 1, "Configuration file is too large: /dev/zero"},
        {"<(cat big.vnx)", 1, "Configuration file is too large: /dev/fd/"},
        {"<(cat small.vnx)", 0, ""},
    };
    for (const PipedLoadCase& c : cases) {
        QProcessEnvironment env = environment();
        env.insert("VANTREL", vantrelPath());
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.setProcessEnvironment(env);
        process.start("bash", {"-c", QString("exec \"$VANTREL\" -load %1 -run 300 -logenable 0 -quit").arg(c.load)});
        ASSERT_TRUE(process.waitForStarted(10000));
        const Outcome outcome = finish(process);
        ASSERT_TRUE(outcome.finished) << c.load << "\n" << describe(outcome);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.load << "\n" << describe(outcome);
        if (c.exitCode != 0) {
            EXPECT_TRUE(outcome.out.contains(c.stdoutText)) << c.load << "\n" << outcome.out.toStdString();
        }
    }
}

struct RefusalCase
{
    QString machine;
    QString text;
};

TEST_F(VantrelProcessTest, MachinesItCannotServeAreRefusedWithTheirBox)
{
    const std::vector<RefusalCase> cases = {
        {"foreign", "Vantrel Error: Unsupported CPU Detected"},
        {"nodriver", "Vantrel Error: XVR Tools Driver failed to load."},
        {"family6", "Vantrel Error: CPU not supported."},
        {"unknown", "Vantrel Error: CPUTopology : Unknown Family"},
    };
    for (const RefusalCase& c : cases) {
        const Outcome outcome = run({}, c.machine);
        ASSERT_TRUE(outcome.finished) << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 1) << c.machine.toStdString() << "\n" << describe(outcome);
        EXPECT_TRUE(outcome.err.contains(c.text)) << c.machine.toStdString() << "\n" << describe(outcome);
    }
}

TEST_F(VantrelProcessTest, SecondInstanceIsRefusedAndTheFirstRunsOn)
{
    QProcess first;
    start(first, {}, environment());
    QString seen;
    ASSERT_TRUE(waitForError(first, seen, "Parsing Commandline Options")) << seen.toStdString();

    const Outcome second = run({});
    ASSERT_TRUE(second.finished) << describe(second);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.err.contains("Error: Only one instance of Vantrel may run at a time")) << describe(second);
    EXPECT_FALSE(second.err.contains("Setting up general lowlevel objects")) << describe(second);
    EXPECT_EQ(first.state(), QProcess::Running);
    // An unattended run refused for the same reason never ran.
    const Outcome script = run({"-loop", "1", "-quit"});
    ASSERT_TRUE(script.finished) << describe(script);
    EXPECT_EQ(script.exitCode, 1) << describe(script);

    first.kill();
    first.waitForFinished(10000);
}

TEST_F(VantrelProcessTest, StaleRunDirectoryEndsTheScriptWithItsBoxAndExitCodeOne)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("VantrelLog"));
    const Outcome outcome = run({"-loop", "2", "-log", "VantrelLog.csv", "-quit"});
    ASSERT_TRUE(outcome.finished) << describe(outcome);
    EXPECT_EQ(outcome.exitCode, 1) << describe(outcome);
    // The box is printed as its text, and says why the directory could not be made.
    EXPECT_TRUE(outcome.err.contains("Error Creating Log Directory: Could not create temporary directory: "
                                     + QDir(path("VantrelLog")).absolutePath()
                                     + " (it exists already; a run whose logs were not merged leaves it: Tools > Reconsolidate Logs... "
                                     "merges them and removes it).\n"
                                       "Please select another log file location or disable logging\n"))
        << describe(outcome);
}

TEST_F(VantrelProcessTest, UnwritableLogDirectoryEndsTheScriptWithItsBoxAndExitCodeOne)
{
    // A plain file where the log directory should be: not even root can create below it.
    QFile blocker(path("notadir"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Outcome outcome = run({"-loop", "2", "-log", path("notadir/VantrelLog.csv"), "-quit"});
    ASSERT_TRUE(outcome.finished) << describe(outcome);
    EXPECT_EQ(outcome.exitCode, 1) << describe(outcome);
    EXPECT_TRUE(outcome.err.contains("Error Creating Log Directory: ")) << describe(outcome);
}

// The end of a merge is logged as what it was: finished, or failed with the reason.
TEST_F(VantrelProcessTest, TheEndOfAMergeIsLoggedAsWhatItWas)
{
    struct Case {
        const char* name;
        bool logFileIsADirectory;
        int exitCode;
        QString line;
        QString notLine;
    };
    const QString failed = "Consolidating logs failed: Could not create log file: ";
    const std::vector<Case> cases = {
        {"merged", false, 0, "Finished consolidating logs", failed},
        {"log file is a directory", true, 1, failed, "Finished consolidating logs"},
    };
    for (const Case& c : cases) {
        QDir(path("M.csv")).removeRecursively();
        QFile::remove(path("M.csv"));
        if (c.logFileIsADirectory) {
            ASSERT_TRUE(QDir(m_dir.path()).mkdir("M.csv"));
        }
        const Outcome outcome = run({"-loop", "2", "-log", "M.csv", "-quit"});
        ASSERT_TRUE(outcome.finished) << c.name << "\n" << describe(outcome);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.name << "\n" << describe(outcome);
        EXPECT_TRUE(outcome.err.contains(c.line)) << c.name << "\n" << describe(outcome);
        EXPECT_FALSE(outcome.err.contains(c.notLine)) << c.name << "\n" << describe(outcome);
        EXPECT_EQ(QFileInfo::exists(path("M")), c.logFileIsADirectory) << c.name;
    }
}

// The store as the power-scheme functions keep it, read in this process from the file
// that the run used.
class PowerStore
{
public:
    explicit PowerStore(const QString& file) { qputenv("VANTREL_POWER_STATE", file.toUtf8()); }
    ~PowerStore() { qunsetenv("VANTREL_POWER_STATE"); }

    static std::string activeName()
    {
        const win32::PowerPolicyState state = win32::loadPowerPolicy();
        if (state.active < 0 || state.active >= static_cast<int>(state.schemes.size()))
            return std::string();
        return state.schemes[static_cast<size_t>(state.active)].name;
    }
};

TEST_F(VantrelProcessTest, FixedSchemeIsActiveDuringTheRunAndTheSavedOneAfterwards)
{
    PowerStore store(path("power.json"));
    win32::PowerPolicyState initial = win32::defaultPowerPolicy();
    int saver = -1;
    int fixed = -1;
    for (size_t i = 0; i < initial.schemes.size(); ++i) {
        if (initial.schemes[i].minimum == initial.schemes[i].maximum)
            fixed = static_cast<int>(i);
        else if (initial.schemes[i].maximum < 100)
            saver = static_cast<int>(i);
    }
    ASSERT_GE(saver, 0);
    ASSERT_GE(fixed, 0);
    initial.active = saver;
    ASSERT_TRUE(win32::savePowerPolicy(initial));
    const std::string saverName = initial.schemes[static_cast<size_t>(saver)].name;
    const std::string fixedName = initial.schemes[static_cast<size_t>(fixed)].name;

    QProcess process;
    start(process, {"-run", "3000", "-quit"}, environment());
    QString seen;
    ASSERT_TRUE(waitForError(process, seen, "Parsing Commandline Options")) << seen.toStdString();
    EXPECT_EQ(PowerStore::activeName(), fixedName);

    const Outcome outcome = finish(process);
    ASSERT_TRUE(outcome.finished) << describe(outcome);
    EXPECT_EQ(outcome.exitCode, 0) << describe(outcome);
    EXPECT_EQ(PowerStore::activeName(), saverName);
}

// A child that runs as the given user, in the user's own group only.
class AccountProcess : public QProcess
{
public:
    AccountProcess(uid_t user, gid_t group) : m_user(user), m_group(group) {}

protected:
    void setupChildProcess() override
    {
        if (::geteuid() == m_user)
            return;
        if (::setgroups(0, nullptr) != 0 || ::setgid(m_group) != 0 || ::setuid(m_user) != 0)
            ::_exit(126);
    }

private:
    uid_t m_user;
    gid_t m_group;
};

// What a user's session without the program's own variables holds: its runtime directory
// (none when empty: then, as when it is not the user's, TMPDIR must name where Qt may make one
// instead, or it would leave one in the system's temporary directory), the home (none when
// empty), nothing of the base directories but what is given, no display and nobody at the desk.
QProcessEnvironment bareSession(const QString& runtime, const QString& home, const QString& stateHome = QString())
{
    QProcessEnvironment env;
    env.insert("PATH", QProcessEnvironment::systemEnvironment().value("PATH"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VANTREL_NONINTERACTIVE", "1");
    if (!runtime.isEmpty())
        env.insert("XDG_RUNTIME_DIR", runtime);
    if (!home.isEmpty())
        env.insert("HOME", home);
    if (!stateHome.isEmpty())
        env.insert("XDG_STATE_HOME", stateHome);
    // The sanitizer builds' own settings (their suppressions) belong to the test run, not to the
    // session.
    const QProcessEnvironment run = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
        if (run.contains(name))
            env.insert(name, run.value(name));
    return env;
}

bool ownAs(const QString& file, uid_t user, gid_t group, mode_t mode)
{
    const QByteArray name = QFile::encodeName(file);
    return ::chown(name.constData(), user, group) == 0 && ::chmod(name.constData(), mode) == 0;
}

// The user a test's processes run as where the single-instance lock matters: the lock lies
// below the home the password database gives, so each such test has an account of its own
// whose home is `home` (made here, the account's). Only root can make one; no test takes a
// real user's lock, so without root such a test does not run.
struct SessionUser
{
    explicit SessionUser(const QString& home)
    {
        QDir().mkpath(home);
        ::chmod(QFile::encodeName(QFileInfo(home).path()).constData(), 0711);
        account.reset(new TemporaryAccount(TemporaryAccount::User, "s", home));
        uid = account->uid();
        gid = account->gid();
        made = account->made() && ownAs(home, uid, gid, 0700);
    }

    std::unique_ptr<TemporaryAccount> account;
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    bool made = false;
};

// The first start on a machine that has never seen the program, as README tells a new user
// to start it: a home and a runtime directory of their own, nothing of the program's set but
// the machine (and what a run without a display or a person needs). The run passes and says
// no error; the state directory it made is private to the user, and the scheme that was active
// before is active again.
TEST_F(VantrelProcessTest, FirstRunOnAFreshHomePassesAndPutsTheSchemeBack)
{
    if (!TemporaryAccount::possible())
        GTEST_SKIP() << "only root can make the user this needs (its lock lies in its own home)";
    const win32::PowerPolicyState untouched = win32::defaultPowerPolicy();
    const std::string found = untouched.schemes[static_cast<size_t>(untouched.active)].name;
    const QRegularExpression errorLine("could not|error|cannot|failed", QRegularExpression::CaseInsensitiveOption);
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711), 0);
    for (const QString& machine : {QString(), QStringLiteral("vesk-acpi")}) {
        const std::string name = machine.isEmpty() ? "default machine" : machine.toStdString();
        const QString user = path(machine.isEmpty() ? "default" : machine);
        const SessionUser account(user + "/home");
        ASSERT_TRUE(account.made && QDir().mkpath(user + "/run")) << name;
        ASSERT_TRUE(ownAs(user + "/run", account.uid, account.gid, 0700)) << name;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& key : env.keys())
            if (key.startsWith("VANTREL_"))
                env.remove(key);
        env.insert("HOME", user + "/home");
        env.remove("XDG_STATE_HOME");
        env.insert("XDG_RUNTIME_DIR", user + "/run");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VANTREL_NONINTERACTIVE", "1");
        if (!machine.isEmpty())
            env.insert("VANTREL_MACHINE", machine);

        AccountProcess process(account.uid, account.gid);
        process.setWorkingDirectory(user + "/home");
        process.setProcessEnvironment(env);
        process.start(vantrelPath(), {"-loop", "1", "-quit"});
        ASSERT_TRUE(process.waitForStarted(10000)) << name;
        const Outcome outcome = finish(process);
        ASSERT_TRUE(outcome.finished) << name << "\n" << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 0) << name << "\n" << describe(outcome);
        for (const QString& line : (outcome.out + outcome.err).split('\n'))
            EXPECT_FALSE(line.contains(errorLine)) << name << ": " << line.toStdString();

        const QString state = user + "/home/.local/state/vantrel";
        PowerStore store(state + "/power-schemes.json");
        EXPECT_EQ(PowerStore::activeName(), found) << name;
        EXPECT_FALSE(QFileInfo::exists(state + "/power-schemes.json.previous")) << name;
        for (const QString& made : {user + "/home/.local", user + "/home/.local/state", state}) {
            struct stat st{};
            ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &st), 0) << made.toStdString();
            EXPECT_EQ(st.st_uid, account.uid) << made.toStdString();
            EXPECT_EQ(st.st_mode & 0777, 0700u) << made.toStdString();
        }
    }
}

// The scheme store with the power saver active, as a user may leave it; returns its name.
std::string activateSaverScheme()
{
    win32::PowerPolicyState state = win32::defaultPowerPolicy();
    for (size_t i = 0; i < state.schemes.size(); ++i) {
        if (state.schemes[i].minimum != state.schemes[i].maximum && state.schemes[i].maximum < 100) {
            state.active = static_cast<int>(i);
            return win32::savePowerPolicy(state) ? state.schemes[i].name : std::string();
        }
    }
    return std::string();
}

// A disk that fills during the run, or a file-size limit (`ulimit -f`, a service's
// LimitFSIZE=): no file of the process may grow past 16 KiB, and the child does not ignore
// SIGXFSZ. The run ends with exit code 1, its per-core logs kept for a later merge, the
// registers restored and the earlier power scheme back.
TEST_F(VantrelProcessTest, RunOnAFullDiskExitsOneAndKeepsItsPerCoreLogs)
{
    PowerStore store(path("power.json"));
    const std::string saver = activateSaverScheme();
    ASSERT_FALSE(saver.empty());
    LimitedProcess process(16384);
    start(process, {"-delay", "0", "-run", "1500", "-log", "F.csv", "-quit"}, environment());

    const Outcome outcome = finish(process);
    ASSERT_TRUE(outcome.finished) << describe(outcome);
    EXPECT_EQ(outcome.exitCode, 1) << describe(outcome);
    EXPECT_TRUE(outcome.err.contains("Error Consolidating Logs: Could not write log file: ")) << describe(outcome);
    EXPECT_TRUE(outcome.err.contains("Restoring registers")) << describe(outcome);
    EXPECT_EQ(PowerStore::activeName(), saver);
    for (const char* name : {"header.txt", "pstateTables.csv", "0.csv"})
        EXPECT_TRUE(QFileInfo::exists(path("F/") + name)) << name;
}

// A child for which permission bits hold: root passes them by, so a child of root runs as
// the unprivileged user 65534 ("nobody"); any other user stays who it is.
const uid_t unprivilegedId = 65534;

class UnprivilegedProcess : public QProcess
{
protected:
    void setupChildProcess() override
    {
        if (::geteuid() != 0)
            return;
        if (::setgroups(0, nullptr) != 0 || ::setgid(unprivilegedId) != 0 || ::setuid(unprivilegedId) != 0)
            ::_exit(126);
    }
};

// Gives a directory and everything below it to the user an UnprivilegedProcess runs as.
bool giveToUnprivilegedChild(const QString& directory)
{
    if (::geteuid() != 0)
        return true;
    bool given = ::lchown(directory.toLocal8Bit().constData(), unprivilegedId, unprivilegedId) == 0;
    QDirIterator entries(directory, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        given = ::lchown(entries.next().toLocal8Bit().constData(), unprivilegedId, unprivilegedId) == 0 && given;
    return given;
}

struct stat statOf(const QString& file)
{
    struct stat info {};
    ::stat(file.toLocal8Bit().constData(), &info);
    return info;
}

QByteArray contentOf(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<unreadable>");
}

// Where a rename would change what the earlier log is (not writable, a second hard link, a
// directory the user may not write), the merge writes the log in place as before; a log that
// cannot be written is refused with its path and the reason, exit code 1 and the per-core
// logs kept, and it stays as it was.
TEST_F(VantrelProcessTest, AnEarlierLogARenameWouldChangeIsWrittenInPlaceOrRefused)
{
    struct Case {
        const char* name;
        QString logOption;
        QString logFile; // the file the option stands for
        QString runDirectory;
        std::function<void()> prepare;
        int exitCode;
    };
    const QByteArray earlier = "earlier run\n";
    auto writeEarlier = [&](const QString& file) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(earlier) == earlier.size();
    };
    const std::vector<Case> cases = {
        {"read-only log", "L.csv", path("L.csv"), path("L"),
         [&] { ASSERT_TRUE(writeEarlier(path("L.csv"))); ASSERT_EQ(::chmod(path("L.csv").toLocal8Bit().constData(), 0444), 0); },
         1},
        {"log with a second hard link", "L.csv", path("L.csv"), path("L"),
         [&] {
             ASSERT_TRUE(writeEarlier(path("L.csv")));
             ASSERT_EQ(::link(path("L.csv").toLocal8Bit().constData(), path("other.csv").toLocal8Bit().constData()), 0);
         },
         0},
        {"writable log in a read-only directory, through a link", "link.csv", path("ro/L.csv"), path("link"),
         [&] {
             ASSERT_TRUE(QDir(m_dir.path()).mkdir("ro"));
             ASSERT_TRUE(writeEarlier(path("ro/L.csv")));
             ASSERT_TRUE(QFile::link(path("ro/L.csv"), path("link.csv")));
         },
         0},
    };
    for (const Case& c : cases) {
        emptyTheDirectory();
        c.prepare();
        ASSERT_TRUE(giveToUnprivilegedChild(m_dir.path())) << c.name;
        if (QFileInfo::exists(path("ro"))) {
            ASSERT_EQ(::chmod(path("ro").toLocal8Bit().constData(), 0555), 0);
        }
        const struct stat before = statOf(c.logFile);
        // Nothing is left beside the log: no file of an unfinished merge.
        const QStringList logNames = {QFileInfo(c.logFile).fileName() + "*"};
        const QDir logDirectory(QFileInfo(c.logFile).path());
        const QDir::Filters any = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;

        UnprivilegedProcess process;
        start(process, {"-loop", "2", "-log", c.logOption, "-quit"}, environment());
        const Outcome outcome = finish(process);
        ASSERT_TRUE(outcome.finished) << c.name << "\n" << describe(outcome);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.name << "\n" << describe(outcome);

        const struct stat after = statOf(c.logFile);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(after.st_nlink, before.st_nlink) << c.name;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
        if (c.exitCode == 0) {
            EXPECT_TRUE(contentOf(c.logFile).startsWith("PState source: ")) << c.name;
            EXPECT_FALSE(QFileInfo::exists(c.runDirectory)) << c.name;
        } else {
            EXPECT_TRUE(contentOf(c.logFile) == earlier) << c.name << ": " << contentOf(c.logFile).left(100).toStdString();
            EXPECT_TRUE(outcome.err.contains("Error Consolidating Logs: Could not create log file: " + c.logFile
                                             + " (Permission denied)"))
                << c.name << "\n" << describe(outcome);
            EXPECT_TRUE(QFileInfo::exists(c.runDirectory + "/0.csv")) << c.name;
        }
        if (QFileInfo::exists(path("other.csv"))) {
            EXPECT_TRUE(contentOf(path("other.csv")) == contentOf(c.logFile)) << c.name << ": the two names show different files";
        }
        EXPECT_EQ(QFileInfo(path(c.logOption)).isSymLink(), c.logOption != "L.csv") << c.name;
        EXPECT_EQ(logDirectory.entryList(logNames, any), QStringList({QFileInfo(c.logFile).fileName()})) << c.name;
    }
    ::chmod(path("ro").toLocal8Bit().constData(), 0755);
}

// A session of a user as the program meets it: the home where its state lives, the session's
// runtime directory (none when empty), its temporary directory (where Qt makes a runtime
// directory when the session has none), and no state file or state directory of the program's
// named.
QProcessEnvironment inSession(QProcessEnvironment env, const QString& home, const QString& runtime,
                              const QString& temporary)
{
    env.insert("TMPDIR", temporary);
    env.remove("VANTREL_POWER_STATE");
    env.remove("XDG_STATE_HOME");
    env.insert("HOME", home);
    if (runtime.isEmpty())
        env.remove("XDG_RUNTIME_DIR");
    else
        env.insert("XDG_RUNTIME_DIR", runtime);
    return env;
}

// The same user started from sessions whose variables differ (a desktop terminal, a cron
// job, ssh, su): another runtime directory or none, XDG_STATE_HOME set or not, another HOME
// or none. The lock depends on the user alone, so the second never runs beside the first.
TEST_F(VantrelProcessTest, TheSameUserFromAnotherSessionIsRefusedAsASecondInstance)
{
    if (!TemporaryAccount::possible())
        GTEST_SKIP() << "only root can make the user this needs (its lock lies in its own home)";
    const QString home = path("user");
    const SessionUser user(home);
    ASSERT_TRUE(user.made);
    for (const char* made : {"run1", "run2", "other"}) {
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(made));
        ASSERT_TRUE(ownAs(path(made), user.uid, user.gid, 0700));
    }
    const auto session = [&](const QString& sessionHome, const QString& stateHome, const QString& runtime) {
        QProcessEnvironment env = bareSession(runtime, sessionHome, stateHome);
        if (runtime.isEmpty())
            env.insert("TMPDIR", path("other"));
        return env;
    };
    AccountProcess first(user.uid, user.gid);
    start(first, {}, session(home, path("other/xdg"), path("run1")));
    QString seen;
    ASSERT_TRUE(waitForError(first, seen, "Parsing Commandline Options")) << seen.toStdString();

    const struct {
        const char* what;
        QProcessEnvironment env;
    } seconds[] = {
        {"another runtime directory, no XDG_STATE_HOME", session(home, QString(), path("run2"))},
        {"no runtime directory", session(home, path("other/xdg"), QString())},
        {"another HOME", session(path("other"), QString(), path("run2"))},
        {"no HOME", session(QString(), QString(), path("run2"))},
    };
    for (const auto& second : seconds) {
        AccountProcess process(user.uid, user.gid);
        start(process, {"-loop", "1", "-quit"}, second.env);
        const Outcome outcome = finish(process);
        ASSERT_TRUE(outcome.finished) << second.what << "\n" << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 1) << second.what << "\n" << describe(outcome);
        EXPECT_TRUE(outcome.err.contains("Error: Only one instance of Vantrel may run at a time"))
            << second.what << "\n" << describe(outcome);
        EXPECT_FALSE(outcome.err.contains("Setting up general lowlevel objects")) << second.what << "\n"
                                                                                   << describe(outcome);
    }
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(10000);
}

// As a user for whom permission bits hold, with a runtime directory they cannot write: the
// guard stands all the same, and says nothing, since it lives in the user's home.
TEST_F(VantrelProcessTest, AnUnwritableRuntimeDirectoryLeavesTheGuardStanding)
{
    if (!TemporaryAccount::possible())
        GTEST_SKIP() << "only root can make the user this needs (its lock lies in its own home)";
    const QString home = path("home");
    const SessionUser user(home);
    ASSERT_TRUE(user.made);
    // Root's: the user may not write in it.
    const QString runtime = path("run");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("run"));
    ASSERT_EQ(::chmod(runtime.toLocal8Bit().constData(), 0755), 0);
    const QString temporary = path("tmp");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("tmp") && ownAs(temporary, user.uid, user.gid, 0700));

    AccountProcess first(user.uid, user.gid);
    start(first, {}, inSession(environment(), home, runtime, temporary));
    QString seen;
    ASSERT_TRUE(waitForError(first, seen, "Parsing Commandline Options")) << seen.toStdString();
    EXPECT_FALSE(seen.contains("Vantrel Error")) << seen.toStdString();

    for (const QString& session : {runtime, QString()}) {
        const std::string name = session.isEmpty() ? "no runtime directory" : session.toStdString();
        AccountProcess second(user.uid, user.gid);
        start(second, {"-loop", "1", "-quit"}, inSession(environment(), home, session, temporary));
        const Outcome outcome = finish(second);
        ASSERT_TRUE(outcome.finished) << name << "\n" << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 1) << name << "\n" << describe(outcome);
        EXPECT_TRUE(outcome.err.contains("Error: Only one instance of Vantrel may run at a time"))
            << name << "\n" << describe(outcome);
    }
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(10000);
}

// A guard that cannot be taken where the user's state lives is named with the reason, and
// the program does not start: nothing runs unguarded. The line says that the lock lies where
// VANTREL_POWER_STATE put the store (a store in /tmp puts it there, in root's directory).
TEST_F(VantrelProcessTest, AGuardThatCannotBeTakenIsNamedAndNothingStarts)
{
    struct Case {
        const char* name;
        QString store;
        QString directory; // the one the message names
        QString reason;
        QStringList arguments;
    };
    QFile inTheWay(path("file"));
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("open"));
    ASSERT_EQ(::chmod(path("open").toLocal8Bit().constData(), 0777), 0);
    ASSERT_TRUE(giveToUnprivilegedChild(m_dir.path()));
    // Made after the hand-over: root's, or, for a user who is not root, without write permission.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("locked"));
    ASSERT_EQ(::chmod(path("locked").toLocal8Bit().constData(), 0555), 0);
    std::vector<Case> cases = {
        {"a file where the state directory should be", path("file/power.json"), path("file"), "Not a directory",
         {"-loop", "1", "-quit"}},
        {"the same, without a run asked for", path("file/power.json"), path("file"), "Not a directory", {}},
        // Root's directory to the unprivileged child: nothing is made in another user's directory.
        {"a state directory that cannot be made", path("locked/state/power.json"), path("locked/state"),
         ::geteuid() == 0 ? "Owned by another user" : "Permission denied", {"-loop", "1", "-quit"}},
        {"a state directory open to others", path("open/power.json"), path("open"), "Writable by all users",
         {"-loop", "1", "-quit"}},
        {"a store in /tmp", QStringLiteral("/tmp/vantrel-%1.json").arg(::getpid()), "/tmp", "Owned by another user",
         {"-loop", "1", "-quit"}},
    };
    if (::geteuid() == 0) {
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("theirs"));
        ASSERT_EQ(::chmod(path("theirs").toLocal8Bit().constData(), 0755), 0);
        cases.push_back({"another user's state directory", path("theirs/power.json"), path("theirs"),
                         "Owned by another user", {"-loop", "1", "-quit"}});
    }
    for (const Case& c : cases) {
        QProcessEnvironment env = environment();
        env.insert("VANTREL_POWER_STATE", c.store);
        UnprivilegedProcess process;
        start(process, c.arguments, env);
        const Outcome outcome = finish(process, HANG_BOUND_MS);
        ASSERT_TRUE(outcome.finished) << c.name << "\n" << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 1) << c.name << "\n" << describe(outcome);
        EXPECT_TRUE(outcome.err.contains("Vantrel Error: Could not take the single-instance lock: " + c.directory + " ("
                                         + c.reason + "); the lock follows VANTREL_POWER_STATE (" + c.store + ")"))
            << c.name << "\n" << describe(outcome);
        EXPECT_FALSE(outcome.err.contains("Setting up general lowlevel objects")) << c.name << "\n" << describe(outcome);
    }
    ::chmod(path("locked").toLocal8Bit().constData(), 0755);
}

struct SharedStateCase
{
    const char* what;
    const TemporaryAccount* group; // the state directory's group
    const char* reason;            // empty: the program starts
};

// A state directory made under umask 002 (mode 775) whose group is the user's own, which
// no one else has, is as private as one of mode 700: the program runs. One whose group
// another user has, as a primary group or in its member list, is refused, and the line says
// which group lets whom write.
TEST_F(VantrelProcessTest, AGroupWritableStateDirectoryIsAcceptedOnlyWhenNoOtherUserHasItsGroup)
{
    if (!TemporaryAccount::possible())
        GTEST_SKIP() << "only root can make the users and groups this needs";
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711), 0);
    const TemporaryAccount user(TemporaryAccount::User, "u", path("u"));
    const TemporaryAccount other(TemporaryAccount::User, "o", path("o"));
    ASSERT_TRUE(user.made() && other.made());
    // The user's lock lies in the home the password database gives.
    ASSERT_TRUE(QDir().mkpath(path("u")) && ownAs(path("u"), user.uid(), user.gid(), 0700));
    const QString runtime = path("run");
    ASSERT_TRUE(QDir().mkpath(runtime) && ownAs(runtime, user.uid(), user.gid(), 0700));
    const TemporaryAccount staff(TemporaryAccount::Group, "s", user.name() + "," + other.name());
    ASSERT_TRUE(staff.made());
    const std::vector<SharedStateCase> cases = {
        {"the user's own private group", &user, ""},
        {"a group with another member", &staff, "Writable by group %1, which has other members"},
        {"another user's own group", &other, "Writable by group %1, which has other members"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const SharedStateCase& c = cases[i];
        const QString home = path(QStringLiteral("home%1").arg(i));
        const QString state = home + "/.local/state/vantrel";
        ASSERT_TRUE(QDir().mkpath(state)) << c.what;
        ASSERT_TRUE(ownAs(home, user.uid(), user.gid(), 0755)) << c.what;
        for (const QString& made : {home + "/.local", home + "/.local/state"})
            ASSERT_TRUE(ownAs(made, user.uid(), user.gid(), 0775)) << c.what;
        ASSERT_TRUE(ownAs(state, user.uid(), c.group->gid(), 0775)) << c.what;

        AccountProcess process(user.uid(), user.gid());
        process.setWorkingDirectory(home);
        process.setProcessEnvironment(bareSession(runtime, home));
        process.start(vantrelPath(), {"-loop", "1", "-quit"});
        ASSERT_TRUE(process.waitForStarted(10000)) << c.what;
        const Outcome outcome = finish(process, HANG_BOUND_MS);
        ASSERT_TRUE(outcome.finished) << c.what << "\n" << describe(outcome);
        if (*c.reason == 0) {
            EXPECT_EQ(outcome.exitCode, 0) << c.what << "\n" << describe(outcome);
            EXPECT_FALSE(outcome.err.contains("single-instance lock")) << c.what << "\n" << describe(outcome);
            EXPECT_TRUE(QFileInfo::exists(state + "/power-schemes.json")) << c.what;
        } else {
            EXPECT_EQ(outcome.exitCode, 1) << c.what << "\n" << describe(outcome);
            EXPECT_TRUE(outcome.err.contains("Vantrel Error: Could not use the state directory: " + state + " ("
                                             + QString::fromLatin1(c.reason).arg(c.group->name()) + ")"))
                << c.what << "\n" << describe(outcome);
            EXPECT_FALSE(outcome.err.contains("Setting up general lowlevel objects")) << c.what << "\n" << describe(outcome);
        }
    }
}

struct StateHomeCase
{
    const char* what;
    QString home;      // HOME: "~" for the user's home; none when empty
    QString stateHome; // XDG_STATE_HOME; none when empty
    QString state;     // where the store is, below the user's home
    QString unmade;    // what must not be made, below the user's home
};

// The state lies where the base-directory conventions put it: below $XDG_STATE_HOME when
// that names an absolute path, else below $HOME/.local/state, and without a HOME (none, or /,
// which is no home) below the home the password database gives the user; never below / for
// want of a variable. The store and the record of the scheme to put back are there; the
// single-instance lock is in the user's own home.
TEST_F(VantrelProcessTest, TheStateLiesWhereTheBaseDirectoryConventionsPutIt)
{
    if (!TemporaryAccount::possible())
        GTEST_SKIP() << "only root can make the user this needs (its lock lies in its own home)";
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711), 0);
    const TemporaryAccount account(TemporaryAccount::User, "h", path("user"));
    ASSERT_TRUE(account.made());
    const uid_t user = account.uid();
    const gid_t group = account.gid();
    const QString top = path("user");
    const QString runtime = path("run");
    ASSERT_TRUE(QDir().mkpath(runtime) && ownAs(runtime, user, group, 0700));
    const std::vector<StateHomeCase> cases = {
        {"XDG_STATE_HOME set", "~", top + "/xdg", "/xdg/vantrel", QString()},
        {"XDG_STATE_HOME not absolute", "~", "xdg", "/.local/state/vantrel", "/xdg"},
        {"no HOME", QString(), QString(), "/.local/state/vantrel", QString()},
        {"HOME is /", "/", QString(), "/.local/state/vantrel", QString()},
    };
    const bool rootHadState = QFileInfo::exists("/.local");
    for (const StateHomeCase& c : cases) {
        QDir(top).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(top)) << c.what;
        ASSERT_TRUE(ownAs(top, user, group, 0700)) << c.what;

        AccountProcess process(user, group);
        process.setWorkingDirectory(top);
        process.setProcessEnvironment(bareSession(runtime, c.home == "~" ? top : c.home, c.stateHome));
        process.start(vantrelPath(), {"-loop", "1", "-quit"});
        ASSERT_TRUE(process.waitForStarted(10000)) << c.what;
        const Outcome outcome = finish(process, HANG_BOUND_MS);
        ASSERT_TRUE(outcome.finished) << c.what << "\n" << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 0) << c.what << "\n" << describe(outcome);
        const QDir state(top + c.state);
        EXPECT_TRUE(state.exists("power-schemes.json")) << c.what << "\n" << describe(outcome);
        // The lock depends on the user alone: it lies below the home the password database
        // gives, whatever the session's variables say.
        EXPECT_EQ(QDir(top + "/.local/state/vantrel").entryList({"mutex-*"}, QDir::Files).size(), 1) << c.what;
        if (!c.unmade.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(top + c.unmade)) << c.what;
        }
        EXPECT_EQ(QFileInfo::exists("/.local"), rootHadState) << c.what;
    }
    QDir(top).removeRecursively();
}

struct HomelessCase
{
    const char* what;
    QString passwordHome; // the account's home in the password database
    QString home;         // HOME; none when empty
    QString line;         // said on standard error
};

// An account whose home in the password database does not exist (/nonexistent, as system
// accounts have it, or a home since removed) or is /, with HOME set or not: the lock has no
// place. The line says that of the home and names VANTREL_POWER_STATE, which gives it one;
// nothing is made.
TEST_F(VantrelProcessTest, AnAccountWithoutAHomeIsToldWhyAndWhereTheLockCanGo)
{
    if (!TemporaryAccount::possible())
        GTEST_SKIP() << "only root can make the accounts this needs";
    ASSERT_FALSE(QFileInfo::exists("/nonexistent")) << "this machine has a /nonexistent";
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711), 0);
    const QString removed = path("removed");
    const QString wayOut = QStringLiteral("set VANTREL_POWER_STATE to a file in a directory of your own");
    const auto missing = [&](const QString& home) {
        return "Vantrel Error: Could not take the single-instance lock: " + home + "/.local/state/vantrel (The home "
            + "the password database gives, " + home + ", does not exist: " + wayOut + ")";
    };
    const std::vector<HomelessCase> cases = {
        {"/nonexistent, no HOME", "/nonexistent", QString(), missing("/nonexistent")},
        {"/nonexistent, HOME set to it", "/nonexistent", "/nonexistent", missing("/nonexistent")},
        {"a removed home, HOME set to another", removed, path("other"), missing(removed)},
        {"/, no HOME", "/", QString(),
         "Vantrel Error: Could not take the single-instance lock: The home the password database gives is /, "
         "which is no home: " + wayOut},
    };
    const bool rootHadState = QFileInfo::exists("/.local");
    for (const HomelessCase& c : cases) {
        const TemporaryAccount account(TemporaryAccount::User, "n", c.passwordHome);
        ASSERT_TRUE(account.made()) << c.what;
        for (const char* made : {"run", "other"}) {
            ASSERT_TRUE(QDir().mkpath(path(made))) << c.what;
            ASSERT_TRUE(ownAs(path(made), account.uid(), account.gid(), 0700)) << c.what;
        }
        AccountProcess process(account.uid(), account.gid());
        process.setWorkingDirectory(path("run"));
        process.setProcessEnvironment(bareSession(path("run"), c.home));
        process.start(vantrelPath(), {"-loop", "1", "-quit"});
        ASSERT_TRUE(process.waitForStarted(10000)) << c.what;
        const Outcome outcome = finish(process, HANG_BOUND_MS);
        ASSERT_TRUE(outcome.finished) << c.what << "\n" << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 1) << c.what << "\n" << describe(outcome);
        EXPECT_TRUE(outcome.err.contains(c.line)) << c.what << "\n" << describe(outcome);
        EXPECT_FALSE(outcome.err.contains("Owned by another user")) << c.what << "\n" << describe(outcome);
        EXPECT_FALSE(outcome.err.contains("Setting up general lowlevel objects")) << c.what << "\n" << describe(outcome);
        EXPECT_FALSE(QFileInfo::exists("/nonexistent")) << c.what;
        EXPECT_FALSE(QFileInfo::exists(removed)) << c.what;
        EXPECT_EQ(QFileInfo::exists("/.local"), rootHadState) << c.what;
    }
}

// A child of root that meets none of root's own sessions, nor they it: in a mount namespace of
// its own a directory of the test stands in for root's home from the password database, where
// its single-instance lock lies. Exit code 126 when the namespace could not be had.
class PrivateRootHomeProcess : public QProcess
{
public:
    explicit PrivateRootHomeProcess(const QString& standIn) : m_standIn(QFile::encodeName(standIn))
    {
        const struct passwd* root = ::getpwuid(0);
        m_home = root && root->pw_dir ? QByteArray(root->pw_dir) : QByteArray();
    }

    const QByteArray& home() const { return m_home; }

protected:
    void setupChildProcess() override
    {
        if (m_home.isEmpty() || ::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount(m_standIn.constData(), m_home.constData(), nullptr, MS_BIND, nullptr) != 0)
            ::_exit(126);
    }

private:
    QByteArray m_standIn;
    QByteArray m_home;
};

// Root started with another user's HOME (as `sudo -E` leaves it) neither makes nor writes
// anything in that home, whether the user's state is there already or not: the program names
// the state directory, says whose it is, and does not start. Root's own lock is one of the
// test's, in a home that stands in for root's.
TEST_F(VantrelProcessTest, RootWithAnotherUsersHomeMakesNothingThere)
{
    if (!TemporaryAccount::possible())
        GTEST_SKIP() << "only root can start with another user's home";
    const QString home = path("user");
    const SessionUser user(home);
    ASSERT_TRUE(user.made);
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0755), 0);
    const QString state = home + "/.local/state/vantrel";
    const QString runtime = path("run");
    ASSERT_TRUE(QDir().mkpath(runtime) && ownAs(runtime, 0, 0, 0700));
    for (const bool userRanFirst : {false, true}) {
        const std::string what = userRanFirst ? "the user's state is there" : "a home without state";
        if (userRanFirst) {
            ASSERT_TRUE(QDir().mkpath(state)) << what;
            for (const QString& made : {home + "/.local", home + "/.local/state", state})
                ASSERT_TRUE(ownAs(made, user.uid, user.gid, 0700)) << what;
        }
        const QString rootHome = path("root");
        ASSERT_TRUE(QDir().mkpath(rootHome) && ownAs(rootHome, 0, 0, 0700)) << what;
        PrivateRootHomeProcess process(rootHome);
        process.setWorkingDirectory(m_dir.path());
        process.setProcessEnvironment(bareSession(runtime, home));
        process.start(vantrelPath(), {"-loop", "1", "-quit"});
        ASSERT_TRUE(process.waitForStarted(10000)) << what;
        const Outcome outcome = finish(process, HANG_BOUND_MS);
        ASSERT_TRUE(outcome.finished) << what << "\n" << describe(outcome);
        if (outcome.exitCode == 126 && outcome.err.isEmpty())
            GTEST_SKIP() << "no mount namespace here, and root's own lock is not the test's to take";
        EXPECT_TRUE(QFileInfo::exists(rootHome + "/.local/state/vantrel/mutex-XVR_Vantrel")) << what;
        EXPECT_EQ(outcome.exitCode, 1) << what << "\n" << describe(outcome);
        EXPECT_TRUE(outcome.err.contains("Vantrel Error: Could not use the state directory: " + state
                                         + " (Owned by another user)"))
            << what << "\n" << describe(outcome);
        EXPECT_FALSE(outcome.err.contains("Setting up general lowlevel objects")) << what << "\n" << describe(outcome);
        QDirIterator entries(home, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString entry = entries.next();
            EXPECT_EQ(QFileInfo(entry).ownerId(), user.uid) << what << ": " << entry.toStdString();
            EXPECT_TRUE(userRanFirst && QFileInfo(entry).isDir()) << what << ": made " << entry.toStdString();
        }
    }
}

// A log with a second hard link is written in place; a merge that the file-size limit
// (`ulimit -f 140`) does not leave room for fails before the earlier log changes: both names
// keep its bytes, the box says why, the unattended run exits 1 and keeps its per-core logs.
TEST_F(VantrelProcessTest, AnEarlierLogWrittenInPlaceStaysWholeWhenTheMergeDoesNotFit)
{
    const QByteArray earlier = "earlier run\n";
    QFile log(path("L.csv"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    ASSERT_EQ(log.write(earlier), earlier.size());
    log.close();
    ASSERT_EQ(::link(path("L.csv").toLocal8Bit().constData(), path("other.csv").toLocal8Bit().constData()), 0);
    const struct stat before = statOf(path("L.csv"));

    LimitedProcess process(140 * 1024);
    start(process, {"-delay", "0", "-loop", "1500", "-log", "L.csv", "-quit"}, environment());
    const Outcome outcome = finish(process);
    ASSERT_TRUE(outcome.finished) << describe(outcome);
    EXPECT_EQ(outcome.exitCode, 1) << describe(outcome);
    EXPECT_TRUE(outcome.err.contains("Error Consolidating Logs: Could not write log file: " + path("L.csv")
                                     + " (File too large)"))
        << describe(outcome);
    for (const char* name : {"L.csv", "other.csv"})
        EXPECT_TRUE(contentOf(path(name)) == earlier) << name << " holds " << contentOf(path(name)).size() << " bytes";
    EXPECT_EQ(statOf(path("L.csv")).st_ino, before.st_ino);
    EXPECT_EQ(statOf(path("L.csv")).st_nlink, 2u);
    EXPECT_TRUE(QFileInfo::exists(path("L/0.csv")));
    EXPECT_EQ(QDir(m_dir.path()).entryList({"L.csv*"}, QDir::Files | QDir::Hidden | QDir::System), QStringList("L.csv"));
}

// A user who may write the hard-linked log but not its directory: the merge writes it in
// place, and a log too large to wait in the merge's buffer waits in memory where the
// temporary directory is missing or may not be written. Both names hold the whole new log.
TEST_F(VantrelProcessTest, ALargeLogWrittenInPlaceNeedsNoUsableTemporaryDirectory)
{
    const QByteArray earlier = "earlier run\n";
    for (const char* temporary : {"missing", "closed"}) {
        emptyTheDirectory();
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("ro"));
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("closed"));
        QFile log(path("ro/L.csv"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        ASSERT_EQ(log.write(earlier), earlier.size());
        log.close();
        ASSERT_EQ(::link(path("ro/L.csv").toLocal8Bit().constData(), path("ro/other.csv").toLocal8Bit().constData()), 0);
        ASSERT_TRUE(QFile::link(path("ro/L.csv"), path("link.csv")));
        ASSERT_TRUE(giveToUnprivilegedChild(m_dir.path()));
        for (const char* directory : {"ro", "closed"})
            ASSERT_EQ(::chmod(path(directory).toLocal8Bit().constData(), 0555), 0);
        const struct stat before = statOf(path("ro/L.csv"));
        QProcessEnvironment env = environment();
        env.insert("TMPDIR", path(temporary));

        UnprivilegedProcess process;
        start(process, {"-delay", "0", "-loop", "1000", "-log", "link.csv", "-quit"}, env);
        const Outcome outcome = finish(process);
        ASSERT_TRUE(outcome.finished) << temporary << "\n" << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 0) << temporary << "\n" << describe(outcome);

        const QByteArray merged = contentOf(path("ro/L.csv"));
        EXPECT_TRUE(merged.startsWith("PState source: ")) << temporary << ": " << merged.left(100).toStdString();
        EXPECT_GT(merged.size(), 64 * 1024) << temporary;
        EXPECT_TRUE(contentOf(path("ro/other.csv")) == merged) << temporary << ": the two names show different files";
        EXPECT_EQ(statOf(path("ro/L.csv")).st_ino, before.st_ino) << temporary;
        EXPECT_EQ(statOf(path("ro/L.csv")).st_nlink, 2u) << temporary;
        EXPECT_FALSE(QFileInfo::exists(path("link"))) << temporary;
        EXPECT_EQ(QDir(path("ro")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
                  QStringList({"L.csv", "other.csv"}))
            << temporary;
    }
    for (const char* directory : {"ro", "closed"})
        ::chmod(path(directory).toLocal8Bit().constData(), 0755);
}

// A log file that is a pipe: with nobody reading it the merge fails, as with any log that
// cannot be written, instead of waiting for a reader for ever; a reader gets the log.
TEST_F(VantrelProcessTest, ALogFileThatIsAPipeIsWrittenOnlyWhileSomebodyReadsIt)
{
    const int pipeTimeoutMs = 60000;
    for (bool reader : {false, true}) {
        QFile::remove(path("P.csv"));
        ASSERT_EQ(::mkfifo(path("P.csv").toLocal8Bit().constData(), 0600), 0);
        const int in = reader ? ::open(path("P.csv").toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK) : -1;
        ASSERT_EQ(in >= 0, reader);
        QProcess process;
        start(process, {"-loop", "2", "-log", "P.csv", "-quit"}, environment());
        QByteArray received;
        auto drain = [&] {
            char buffer[4096];
            for (ssize_t got; in >= 0 && (got = ::read(in, buffer, sizeof buffer)) > 0;)
                received.append(buffer, static_cast<int>(got));
        };
        // Bounded: a merge that waits for the pipe fails the test instead of hanging it.
        QElapsedTimer timer;
        timer.start();
        bool finished = false;
        while (!finished && timer.elapsed() < pipeTimeoutMs) {
            finished = process.waitForFinished(50) || process.state() == QProcess::NotRunning;
            drain();
        }
        drain();
        if (in >= 0)
            ::close(in);
        const Outcome outcome = finish(process, finished ? 10000 : 1);
        ASSERT_TRUE(finished) << "reader " << reader << ": the merge waits for the pipe\n" << describe(outcome);
        if (reader) {
            EXPECT_EQ(outcome.exitCode, 0) << describe(outcome);
            EXPECT_TRUE(received.startsWith("PState source: ")) << received.left(200).toStdString();
            EXPECT_FALSE(QFileInfo::exists(path("P")));
        } else {
            EXPECT_EQ(outcome.exitCode, 1) << describe(outcome);
            EXPECT_TRUE(outcome.err.contains("Error Consolidating Logs: Could not create log file: " + path("P.csv")
                                             + " (nobody reads the pipe)"))
                << describe(outcome);
            EXPECT_TRUE(QFileInfo::exists(path("P/0.csv")));
            QDir(path("P")).removeRecursively();
        }
    }
}

// The pid of a process that has ended.
qint64 endedProcessId()
{
    QProcess process;
    process.start("true", QStringList());
    if (!process.waitForStarted(10000))
        return 0;
    const qint64 id = process.processId();
    process.waitForFinished(10000);
    return id;
}

struct FullDiskSchemeCase
{
    const char* what;
    bool leftByAKilledInstance; // the fixed scheme active and a killed instance's record beside
    bool fullOnceSwitched;      // the disk fills only once the fixed scheme is active
    const char* line;           // said on standard error
    const char* unsaid;         // never said; empty when anything may be
};

// A disk that fills before the power-scheme store or the record of the scheme to put back
// is written whole (here a file-size limit of 8 bytes): both files stay as they were, the
// failure is said and the unattended run exits 1. A switch that could not be made leaves the
// user's scheme active, so that nothing is put back and no put-back fails. The record
// outlives a put-back that could not be written (a killed instance's at the start, this
// run's own at the close), so that the next start with room on the disk puts the user's
// scheme back.
TEST_F(VantrelProcessTest, SchemeFilesThatCannotBeWrittenWholeStayAsTheyWereAndTheRunExitsOne)
{
    const std::vector<FullDiskSchemeCase> cases = {
        {"switch to the fixed scheme", false, false, "Could not select maximum performance power scheme",
         "Could not put back the power scheme"},
        {"put back what a killed instance left", true, false, "Could not put back the power scheme Power saver", ""},
        {"put back at the close", false, true, "Could not put back the power scheme Power saver",
         "Could not select maximum performance power scheme"},
    };
    for (const FullDiskSchemeCase& c : cases) {
        PowerStore store(path("power.json"));
        QFile::remove(path("power.json.previous"));
        win32::PowerPolicyState state = win32::defaultPowerPolicy();
        for (size_t i = 0; i < state.schemes.size(); ++i)
            if (state.schemes[i].name == (c.leftByAKilledInstance ? "High performance" : "Power saver"))
                state.active = static_cast<int>(i);
        ASSERT_TRUE(win32::savePowerPolicy(state));
        if (c.leftByAKilledInstance) {
            QFile record(path("power.json.previous"));
            ASSERT_TRUE(record.open(QIODevice::WriteOnly));
            record.write(QByteArray::number(endedProcessId()) + "\nPower saver\n");
        }
        QByteArray storeBefore = contentOf(path("power.json"));
        QByteArray recordBefore = contentOf(path("power.json.previous"));

        LimitedProcess process(c.fullOnceSwitched ? RLIM_INFINITY : 8);
        start(process, {"-run", c.fullOnceSwitched ? "2000" : "300", "-logenable", "0", "-quit"}, environment());
        QString said;
        if (c.fullOnceSwitched) {
            // The switch is made before the options are read; the run has not begun yet.
            ASSERT_TRUE(waitForError(process, said, "Parsing Commandline Options")) << c.what;
            ASSERT_EQ(PowerStore::activeName(), "High performance") << c.what;
            rlimit full{};
            ASSERT_EQ(::prlimit(static_cast<pid_t>(process.processId()), RLIMIT_FSIZE, nullptr, &full), 0);
            full.rlim_cur = 8;
            ASSERT_EQ(::prlimit(static_cast<pid_t>(process.processId()), RLIMIT_FSIZE, &full, nullptr), 0);
            storeBefore = contentOf(path("power.json"));
            recordBefore = contentOf(path("power.json.previous"));
            ASSERT_TRUE(recordBefore.endsWith("\nPower saver\n")) << c.what;
        }
        const Outcome outcome = finish(process);
        said += outcome.err;
        ASSERT_TRUE(outcome.finished) << c.what << "\n" << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 1) << c.what << "\n" << describe(outcome);
        EXPECT_TRUE(said.contains(c.line)) << c.what << "\n" << describe(outcome);
        if (*c.unsaid) {
            EXPECT_FALSE(said.contains(c.unsaid)) << c.what << "\n" << describe(outcome);
        }
        const bool recordKept = c.leftByAKilledInstance || c.fullOnceSwitched;
        EXPECT_TRUE(contentOf(path("power.json")) == storeBefore) << c.what;
        EXPECT_EQ(QFileInfo::exists(path("power.json.previous")), recordKept) << c.what;
        EXPECT_TRUE(contentOf(path("power.json.previous")) == recordBefore) << c.what;
        EXPECT_EQ(QDir(m_dir.path()).entryList({"power.json*"}, QDir::Files | QDir::Hidden).size(),
                  recordKept ? 2 : 1)
            << c.what;

        const Outcome next = run({"-run", "300", "-logenable", "0", "-quit"});
        ASSERT_TRUE(next.finished) << c.what << "\n" << describe(next);
        EXPECT_EQ(next.exitCode, 0) << c.what << "\n" << describe(next);
        EXPECT_EQ(PowerStore::activeName(), "Power saver") << c.what;
        EXPECT_FALSE(QFileInfo::exists(path("power.json.previous"))) << c.what;
    }
}

struct LeftSchemeCase
{
    const char* what;
    bool ownerLives;        // the recorded process id belongs to a live process (not an instance)
    bool userChoseBalanced; // the user picked another scheme after the kill
    const char* expected;   // the scheme active once the next run has ended
};

// A killed instance leaves the fixed scheme active and its record (process id, the scheme
// it replaced). The next start puts the recorded scheme back only while the fixed scheme is
// still active, and a process id that another program now uses does not keep it from doing so.
TEST_F(VantrelProcessTest, SchemeLeftByAKilledInstanceIsRestoredOnlyWhileTheFixedSchemeIsActive)
{
    const std::vector<LeftSchemeCase> cases = {
        {"fixed scheme still active", false, false, "Power saver"},
        {"user chose a scheme since", false, true, "Balanced"},
        {"recorded id now used by another program", true, false, "Power saver"},
    };
    for (const LeftSchemeCase& c : cases) {
        PowerStore store(path("power.json"));
        win32::PowerPolicyState state = win32::defaultPowerPolicy();
        for (size_t i = 0; i < state.schemes.size(); ++i) {
            const std::string& name = state.schemes[i].name;
            if (name == (c.userChoseBalanced ? "Balanced" : "High performance"))
                state.active = static_cast<int>(i);
        }
        ASSERT_TRUE(win32::savePowerPolicy(state));
        const qint64 owner = c.ownerLives ? QCoreApplication::applicationPid() : endedProcessId();
        ASSERT_GT(owner, 0);
        QFile record(path("power.json.previous"));
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        record.write(QByteArray::number(owner) + "\nPower saver\n");
        record.close();

        const Outcome next = run({"-run", "300", "-logenable", "0", "-quit"});
        ASSERT_TRUE(next.finished) << c.what << "\n" << describe(next);
        EXPECT_EQ(next.exitCode, 0) << c.what << "\n" << describe(next);
        EXPECT_EQ(PowerStore::activeName(), c.expected) << c.what;
        EXPECT_FALSE(QFileInfo::exists(path("power.json.previous"))) << c.what;
    }
}

struct UnreadableActiveCase
{
    const char* what;
    bool queryFails;            // the store says that the active-scheme query fails
    bool activeIsHeld;          // the store's active scheme is one of its schemes
    bool leftByAKilledInstance; // the fixed scheme active and a killed instance's record beside
};

// The store of a case: the power saver active (the fixed scheme when a killed instance left
// it), or an active scheme that the store does not hold.
QByteArray unreadableActiveStore(const UnreadableActiveCase& c)
{
    win32::PowerPolicyState state = win32::defaultPowerPolicy();
    for (size_t i = 0; i < state.schemes.size(); ++i)
        if (state.schemes[i].name == (c.leftByAKilledInstance ? "High performance" : "Power saver"))
            state.active = static_cast<int>(i);
    state.activeQueryFails = c.queryFails;
    if (!win32::savePowerPolicy(state))
        return QByteArray();
    QFile file(QString::fromStdString(win32::powerStatePath()));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    if (!c.activeIsHeld)
        root.insert("active", "0badc0de-0000-4000-8000-000000000001");
    const QByteArray bytes = QJsonDocument(root).toJson();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QByteArray();
    return bytes;
}

// When the active scheme cannot be read, no switch could be undone: the scheme stays as it
// is, the warning says that the fixed one was not selected, and the run itself goes on and
// passes. A record that a killed instance left stays for a start that can read the scheme.
TEST_F(VantrelProcessTest, AnActiveSchemeThatCannotBeReadIsLeftAsItIsAndTheWarningSaysSo)
{
    const std::vector<UnreadableActiveCase> cases = {
        {"the active-scheme query fails", true, true, false},
        {"the active scheme is none the store holds", false, false, false},
        {"the query fails after a killed instance", true, true, true},
    };
    for (const UnreadableActiveCase& c : cases) {
        PowerStore store(path("power.json"));
        QFile::remove(path("power.json.previous"));
        const QByteArray storeBefore = unreadableActiveStore(c);
        ASSERT_FALSE(storeBefore.isEmpty()) << c.what;
        const std::string activeBefore = PowerStore::activeName();
        if (c.leftByAKilledInstance) {
            QFile record(path("power.json.previous"));
            ASSERT_TRUE(record.open(QIODevice::WriteOnly));
            record.write(QByteArray::number(endedProcessId()) + "\nPower saver\n");
        }
        const QByteArray recordBefore = contentOf(path("power.json.previous"));

        const Outcome outcome = run({"-loop", "1", "-quit"});
        ASSERT_TRUE(outcome.finished) << c.what << "\n" << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 0) << c.what << "\n" << describe(outcome);
        EXPECT_TRUE(outcome.err.contains("Vantrel Warning: Could not select maximum performance power scheme"))
            << c.what << "\n" << describe(outcome);
        EXPECT_EQ(PowerStore::activeName(), activeBefore) << c.what;
        EXPECT_TRUE(contentOf(path("power.json")) == storeBefore) << c.what;
        EXPECT_EQ(QFileInfo::exists(path("power.json.previous")), c.leftByAKilledInstance) << c.what;
        EXPECT_TRUE(contentOf(path("power.json.previous")) == recordBefore) << c.what;
    }
}

// A store that cannot be read as one (empty, cut short, not JSON, JSON without schemes) is
// replaced by the usual schemes only once its bytes are kept beside it under another name,
// and a line names both files; a later damage never overwrites what an earlier one kept.
TEST_F(VantrelProcessTest, ADamagedSchemeStoreIsKeptBesideItBeforeItIsReplaced)
{
    QByteArray whole;
    {
        PowerStore store(path("whole.json"));
        ASSERT_TRUE(win32::savePowerPolicy(win32::defaultPowerPolicy()));
        whole = contentOf(path("whole.json"));
        ASSERT_GT(whole.size(), 80);
    }
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"cut short", whole.left(whole.size() / 2)},
        {"not JSON", QByteArray("Balanced\n\x01\x02\xff schemes\n", 22)},
        {"JSON without schemes", QByteArray("{\"active\": \"Balanced\"}\n")},
    };
    std::map<QString, QByteArray> kept;
    for (const auto& c : cases) {
        PowerStore store(path("power.json"));
        QFile damaged(path("power.json"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(damaged.write(c.second), c.second.size());
        damaged.close();

        const Outcome outcome = run({"-loop", "1", "-quit"});
        ASSERT_TRUE(outcome.finished) << c.first << "\n" << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 0) << c.first << "\n" << describe(outcome);
        EXPECT_EQ(PowerStore::activeName(), "Balanced") << c.first;

        QString keptNow;
        for (const QString& name : QDir(m_dir.path()).entryList({"power.json.damaged*"}, QDir::Files | QDir::Hidden)) {
            const QString file = path(name);
            if (kept.count(file) == 0)
                keptNow = file;
            else
                EXPECT_TRUE(contentOf(file) == kept[file]) << c.first << ": " << name.toStdString();
        }
        ASSERT_FALSE(keptNow.isEmpty()) << c.first << "\n" << describe(outcome);
        EXPECT_TRUE(contentOf(keptNow) == c.second) << c.first;
        kept[keptNow] = c.second;
        const QRegularExpression line("^.*power scheme store.*" + QRegularExpression::escape(path("power.json"))
                                      + ".*" + QRegularExpression::escape(keptNow) + ".*$",
                                      QRegularExpression::MultilineOption);
        EXPECT_TRUE(outcome.err.contains(line)) << c.first << "\n" << describe(outcome);
    }
    EXPECT_EQ(kept.size(), cases.size());
}

// A damaged store whose bytes cannot be kept (here under a file-size limit of 8 bytes) is not
// replaced: it stays as it was, no part of a copy is left beside it, the line says why and
// the fixed scheme is not selected.
TEST_F(VantrelProcessTest, ADamagedSchemeStoreThatCannotBeKeptStaysAsItWas)
{
    PowerStore store(path("power.json"));
    const QByteArray damaged("{\"schemes\": [{\"name\": \"Balanced\", \"minimum\": 5");
    QFile file(path("power.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(damaged), damaged.size());
    file.close();

    LimitedProcess process(8);
    start(process, {"-loop", "1", "-logenable", "0", "-quit"}, environment());
    const Outcome outcome = finish(process);
    ASSERT_TRUE(outcome.finished) << describe(outcome);
    // The record of the scheme to put back could not be written either.
    EXPECT_EQ(outcome.exitCode, 1) << describe(outcome);
    EXPECT_TRUE(outcome.err.contains("power scheme store " + path("power.json") + " is damaged"))
        << describe(outcome);
    EXPECT_TRUE(outcome.err.contains("could not be kept beside it")) << describe(outcome);
    EXPECT_TRUE(outcome.err.contains("Vantrel Warning: Could not select maximum performance power scheme"))
        << describe(outcome);
    EXPECT_TRUE(contentOf(path("power.json")) == damaged);
    EXPECT_EQ(QDir(m_dir.path()).entryList({"power.json*"}, QDir::Files | QDir::Hidden).join(' ').toStdString(),
              "power.json");
}

struct UnreplaceableStoreCase
{
    const char* what;
    QString store;        // what VANTREL_POWER_STATE names
    QString holds;        // the file that holds the store's bytes (the link's target)
    bool asRoot;          // run as root, for whom only the mode says read-only
    const char* line;     // what the line says each time
    bool damaged;         // the store holds no store, so that a copy is kept beside it
};

// A damaged store that cannot be replaced (read-only to its own user, mode 000 as root, a
// link to a file the user may not write) is kept beside once and stays as it was: the line
// says so at every start, a second start adds no second copy while the first lies beside it
// and never claims a replacement. A directory in place of the store is named as one.
TEST_F(VantrelProcessTest, ADamagedSchemeStoreThatCannotBeReplacedIsKeptOnceAndTheLineSaysWhy)
{
    const QByteArray damaged("{\"schemes\": [{\"name\": \"Balanced\", \"minimum\": 5");
    auto write = [&](const QString& file, mode_t mode) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(damaged), damaged.size());
        out.close();
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode), 0);
    };
    const bool root = ::geteuid() == 0;
    for (const char* sub : {"ro", "link", "dir"})
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(sub));
    write(path("ro/power.json"), 0444);
    ASSERT_TRUE(QDir().mkdir(path("dir/power.json")));
    std::vector<UnreplaceableStoreCase> cases = {
        {"the user's own read-only store", path("ro/power.json"), path("ro/power.json"), false, "Permission denied", true},
        {"a directory in place of the store", path("dir/power.json"), QString(), false, "Is a directory", false},
    };
    ASSERT_TRUE(giveToUnprivilegedChild(m_dir.path()));
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    // Made after the hand-over: root's, which the unprivileged child may read but not write.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("theirs"));
    write(path("theirs/power.json"), root ? 0644 : 0444);
    ASSERT_TRUE(QFile::link(path("theirs/power.json"), path("link/power.json")));
    cases.push_back({"a link to a file the user may not write", path("link/power.json"), path("theirs/power.json"),
                     false, "Permission denied", true});
    if (root) {
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("none"));
        ASSERT_EQ(::chmod(QFile::encodeName(path("none")).constData(), 0700), 0);
        write(path("none/power.json"), 0000);
        cases.push_back({"mode 000 as root", path("none/power.json"), path("none/power.json"), true,
                         "Permission denied", true});
    }
    for (const UnreplaceableStoreCase& c : cases) {
        const QString store = QFileInfo(c.store).absoluteFilePath();
        const QDir beside = QFileInfo(store).dir();
        for (int round = 1; round <= 2; ++round) {
            const std::string which = std::string(c.what) + ", start " + std::to_string(round);
            QProcessEnvironment env = environment();
            env.insert("VANTREL_POWER_STATE", c.store);
            std::unique_ptr<QProcess> process(c.asRoot ? new QProcess : new UnprivilegedProcess);
            start(*process, {"-loop", "1", "-logenable", "0", "-quit"}, env);
            const Outcome outcome = finish(*process, HANG_BOUND_MS);
            ASSERT_TRUE(outcome.finished) << which << "\n" << describe(outcome);
            EXPECT_FALSE(outcome.err.contains("replace it")) << which << "\n" << describe(outcome);
            EXPECT_TRUE(outcome.err.contains("Vantrel Warning: Could not select maximum performance power scheme"))
                << which << "\n" << describe(outcome);
            const QStringList copies = beside.entryList({"power.json.*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
            if (c.damaged) {
                EXPECT_TRUE(outcome.err.contains("Vantrel: the power scheme store " + store + " is damaged (")
                            && outcome.err.contains("; it is kept as " + store + ".damaged, but it could not be replaced ("
                                                    + c.line + "), so it stays as it is"))
                    << which << "\n" << describe(outcome);
                EXPECT_EQ(copies, QStringList({"power.json.damaged"})) << which;
                EXPECT_TRUE(contentOf(store + ".damaged") == damaged) << which;
                EXPECT_TRUE(contentOf(c.holds) == damaged) << which;
            } else {
                EXPECT_TRUE(outcome.err.contains("Vantrel: the power scheme store " + store + " could not be written ("
                                                 + c.line + "); it stays as it is"))
                    << which << "\n" << describe(outcome);
                EXPECT_TRUE(copies.isEmpty()) << which << ": " << copies.join(' ').toStdString();
                EXPECT_TRUE(QFileInfo(store).isDir()) << which;
            }
        }
    }
}

struct SignalCase
{
    QString machine;
    int signal;
};

// How Linux ends a program: the window closes as the user would close it, so the run stops,
// its logs are merged, the registers and the power scheme are restored; the exit code says
// which signal it was.
TEST_F(VantrelProcessTest, TerminationSignalsCloseTheWindowAndCleanUp)
{
    const std::vector<SignalCase> cases = {
        {"vesk", SIGTERM}, {"vesk", SIGINT}, {"cadi", SIGTERM}, {"cadi", SIGINT}};
    for (const SignalCase& c : cases) {
        const std::string name = c.machine.toStdString() + " signal " + std::to_string(c.signal);
        PowerStore store(path("power.json"));
        const std::string saver = activateSaverScheme();
        ASSERT_FALSE(saver.empty());
        QFile::remove(path("L.csv"));

        QProcess process;
        start(process, {"-loop", "1000000", "-log", "L.csv", "-quit"}, environment(c.machine));
        QElapsedTimer waited;
        waited.start();
        while (QFileInfo(path("L/0.csv")).size() < 200 && waited.elapsed() < PROCESS_TIMEOUT_MS)
            process.waitForFinished(50);
        ASSERT_EQ(process.state(), QProcess::Running) << name;
        ::kill(static_cast<pid_t>(process.processId()), c.signal);

        const Outcome outcome = finish(process);
        ASSERT_TRUE(outcome.finished) << name << "\n" << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 128 + c.signal) << name << "\n" << describe(outcome);
        EXPECT_TRUE(QFileInfo(path("L.csv")).size() > 0) << name;
        EXPECT_FALSE(QFileInfo::exists(path("L"))) << name;
        EXPECT_EQ(PowerStore::activeName(), saver) << name;
        EXPECT_TRUE(outcome.err.contains("Restoring registers")) << name << "\n" << describe(outcome);
    }
}

// A killed instance cannot put the scheme back; the next start does, and never takes the
// fixed scheme for the user's own.
TEST_F(VantrelProcessTest, SchemeLeftByAKilledInstanceIsRestoredAtTheNextStart)
{
    PowerStore store(path("power.json"));
    const std::string saver = activateSaverScheme();
    ASSERT_FALSE(saver.empty());
    QProcess killed;
    start(killed, {"-loop", "1000000", "-logenable", "0", "-quit"}, environment());
    QString seen;
    ASSERT_TRUE(waitForError(killed, seen, "Parsing Commandline Options")) << seen.toStdString();
    killed.kill();
    killed.waitForFinished(10000);
    ASSERT_NE(PowerStore::activeName(), saver);

    const Outcome next = run({"-run", "300", "-logenable", "0", "-quit"});
    ASSERT_TRUE(next.finished) << describe(next);
    EXPECT_EQ(next.exitCode, 0) << describe(next);
    EXPECT_EQ(PowerStore::activeName(), saver);
}

// Two signals close together are one request to stop (a relay such as `timeout` signals the
// process and then its group): the second, 1 ms after the first or once the close has begun
// (its logs are being merged), does not cut the close short. The run stops, its logs are merged, the registers and the
// scheme are put back, and the exit code is the first signal's.
TEST_F(VantrelProcessTest, TwoSignalsWithinASecondAreOneRequestToStop)
{
    for (const bool onceClosing : {false, true}) {
        const std::string name = onceClosing ? "second once the close has begun" : "second 1 ms after the first";
        emptyTheDirectory();
        PowerStore store(path("power.json"));
        const std::string saver = activateSaverScheme();
        ASSERT_FALSE(saver.empty());

        QProcess process;
        start(process, {"-loop", "1000000", "-log", "L.csv", "-quit"}, environment());
        QElapsedTimer waited;
        waited.start();
        while (QFileInfo(path("L/0.csv")).size() < 200 && waited.elapsed() < PROCESS_TIMEOUT_MS)
            process.waitForFinished(50);
        ASSERT_EQ(process.state(), QProcess::Running) << name;
        const pid_t pid = static_cast<pid_t>(process.processId());
        QElapsedTimer sinceFirst;
        ::kill(pid, SIGTERM);
        sinceFirst.start();
        QString seen;
        if (onceClosing)
            ASSERT_TRUE(waitForError(process, seen, "Start consolidating logs")) << name << "\n" << seen.toStdString();
        else
            ::usleep(1000);
        ASSERT_LT(sinceFirst.elapsed(), 1000) << name;
        ::kill(pid, SIGTERM);

        Outcome outcome = finish(process);
        outcome.err.prepend(seen);
        ASSERT_TRUE(outcome.finished) << name << "\n" << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 128 + SIGTERM) << name << "\n" << describe(outcome);
        EXPECT_TRUE(outcome.err.contains("Restoring registers")) << name << "\n" << describe(outcome);
        EXPECT_FALSE(outcome.err.contains(QRegularExpression("could not|failed", QRegularExpression::CaseInsensitiveOption)))
            << name << "\n" << describe(outcome);
        // On a loaded machine the signal may come before the run has begun, and then there is
        // no log to merge; a run that began is merged, and no run directory is left either way.
        if (outcome.err.contains("Start consolidating logs"))
            EXPECT_TRUE(contentOf(path("L.csv")).startsWith("PState source: ")) << name;
        EXPECT_FALSE(QFileInfo::exists(path("L"))) << name;
        EXPECT_EQ(PowerStore::activeName(), saver) << name;
        EXPECT_FALSE(QFileInfo::exists(path("power.json.previous"))) << name;
    }
}

// `timeout 2 vantrel -run 20000 ...`, as a script runs it: timeout's signal reaches the program
// twice, and every run ends with everything put back.
TEST_F(VantrelProcessTest, ARunEndedByTimeoutPutsEverythingBack)
{
    const int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        const std::string name = "round " + std::to_string(round);
        emptyTheDirectory();
        PowerStore store(path("power.json"));
        const std::string saver = activateSaverScheme();
        ASSERT_FALSE(saver.empty());

        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.setProcessEnvironment(environment());
        process.start("timeout", {"2", vantrelPath(), "-run", "20000", "-log", "L.csv", "-quit"});
        ASSERT_TRUE(process.waitForStarted(10000)) << name;
        const Outcome outcome = finish(process);
        ASSERT_TRUE(outcome.finished) << name << "\n" << describe(outcome);
        // timeout's own code for a command it had to stop.
        EXPECT_EQ(outcome.exitCode, 124) << name << "\n" << describe(outcome);
        EXPECT_TRUE(outcome.err.contains("Restoring registers")) << name << "\n" << describe(outcome);
        // On a loaded machine the signal may come before the run has begun, and then there is
        // no log to merge; a run that began is merged, and no run directory is left either way.
        if (outcome.err.contains("Start consolidating logs"))
            EXPECT_TRUE(contentOf(path("L.csv")).startsWith("PState source: ")) << name;
        EXPECT_FALSE(QFileInfo::exists(path("L"))) << name;
        EXPECT_EQ(PowerStore::activeName(), saver) << name;
        EXPECT_FALSE(QFileInfo::exists(path("power.json.previous"))) << name;
    }
}

// A signal more than a second after the first is somebody insisting: it ends the program at
// once, however far the close has come. The test hook holds the first close until then; a
// second signal within the second does not end it.
TEST_F(VantrelProcessTest, ASignalASecondAfterTheFirstEndsTheCloseAtOnce)
{
    QProcessEnvironment env = environment();
    env.insert("VANTREL_TEST_HOLD_CLOSE", "1");
    QProcess process;
    start(process, {"-loop", "1000000", "-log", "L.csv", "-quit"}, env);
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(path("L/0.csv")) && waited.elapsed() < PROCESS_TIMEOUT_MS)
        process.waitForFinished(50);
    ASSERT_EQ(process.state(), QProcess::Running);
    const pid_t pid = static_cast<pid_t>(process.processId());
    QElapsedTimer sinceFirst;
    ::kill(pid, SIGTERM);
    sinceFirst.start();
    QString seen;
    ASSERT_TRUE(waitForError(process, seen, "Close held until a second termination signal")) << seen.toStdString();
    ASSERT_LT(sinceFirst.elapsed(), 1000);
    ::kill(pid, SIGTERM);
    EXPECT_FALSE(process.waitForFinished(static_cast<int>(1500 - sinceFirst.elapsed())));
    ASSERT_EQ(process.state(), QProcess::Running) << "a second signal within the second ended the close";
    while (sinceFirst.elapsed() < 2000)
        process.waitForFinished(static_cast<int>(2000 - sinceFirst.elapsed()));
    ::kill(pid, SIGTERM);
    const Outcome outcome = finish(process, 10000);
    ASSERT_TRUE(outcome.finished) << describe(outcome);
    EXPECT_EQ(outcome.exitCode, 128 + SIGTERM) << describe(outcome);
    EXPECT_FALSE(outcome.err.contains("Restoring registers")) << describe(outcome);
}

// A named pipe in the test's directory, removed with it.
bool makeFifo(const QString& name)
{
    return ::mkfifo(QFile::encodeName(name).constData(), 0600) == 0;
}

// A shell's `mkfifo settings.vnx; vantrel -load settings.vnx` with nobody writing: the load is
// refused at once as any configuration that cannot be read, and the script learns it.
TEST_F(VantrelProcessTest, AConfigurationPipeWithoutAWriterIsRefusedAtOnce)
{
    PowerStore store(path("power.json"));
    const std::string saver = activateSaverScheme();
    ASSERT_FALSE(saver.empty());
    ASSERT_TRUE(makeFifo(path("settings.vnx")));

    QProcess process;
    start(process, {"-load", "settings.vnx", "-loop", "1", "-logenable", "0", "-quit"}, environment());
    const Outcome outcome = finish(process, HANG_BOUND_MS);
    ASSERT_TRUE(outcome.finished) << "still waiting after " << HANG_BOUND_MS << " ms\n" << describe(outcome);
    EXPECT_EQ(outcome.exitCode, 1) << describe(outcome);
    EXPECT_TRUE(outcome.err.contains("Commandline Error: Could not load configuration file: settings.vnx"))
        << describe(outcome);
    EXPECT_EQ(PowerStore::activeName(), saver);
    EXPECT_FALSE(QFileInfo::exists(path("power.json.previous")));
}

// A signal in start-up, caught while -load waits for a writer that holds the pipe open and
// writes nothing: the program ends with the scheme and the registers put back.
TEST_F(VantrelProcessTest, ATerminationSignalInStartUpEndsTheProgramAndPutsBackWhatItChanged)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const std::string name = "signal " + std::to_string(signal);
        PowerStore store(path("power.json"));
        const std::string saver = activateSaverScheme();
        ASSERT_FALSE(saver.empty());
        QFile::remove(path("held.vnx"));
        ASSERT_TRUE(makeFifo(path("held.vnx")));
        // Read and write: the open never waits, and the pipe has a writer that never writes.
        const int writer = ::open(QFile::encodeName(path("held.vnx")).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(writer, 0);

        QProcess process;
        start(process, {"-load", "held.vnx", "-loop", "1", "-logenable", "0", "-quit"}, environment());
        QString seen;
        const bool parsing = waitForError(process, seen, "Parsing Commandline Options");
        ::kill(static_cast<pid_t>(process.processId()), signal);
        Outcome outcome = finish(process, HANG_BOUND_MS);
        ::close(writer);
        outcome.err.prepend(seen);
        ASSERT_TRUE(parsing) << name << "\n" << describe(outcome);
        ASSERT_TRUE(outcome.finished) << name << ": still running after " << HANG_BOUND_MS << " ms\n"
                                      << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 128 + signal) << name << "\n" << describe(outcome);
        EXPECT_TRUE(outcome.err.contains("Restoring registers")) << name << "\n" << describe(outcome);
        EXPECT_EQ(PowerStore::activeName(), saver) << name;
        EXPECT_FALSE(QFileInfo::exists(path("power.json.previous"))) << name;
    }
}

} // namespace

// A hang watchdog, not a speed test: 64 workers stepping as fast as they can must not starve
// the window, so the run timer and the quit that follows are handled in time. The bound is
// sized for a slow two-core machine: start-up, the two-second run and the register restore
// (up to 100 ms per CPU) with ample room; a window that waits on busy cores overruns it.
TEST_F(VantrelProcessTest, BusyCoresOnSixtyFourCpusNeverStarveTheWindow)
{
    const int boundMs = 60000;
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    start(process, {"-sync", "Unsynchronized", "-delay", "0", "-run", "2000", "-quit", "-logenable", "0"},
          environment("vesk-64"));
    const Outcome outcome = finish(process, boundMs);
    ASSERT_TRUE(outcome.finished) << "still running after " << boundMs << " ms\n" << describe(outcome);
    EXPECT_EQ(outcome.exitCode, 0) << describe(outcome);
    std::printf("vesk-64 busy run ended after %lld ms\n", static_cast<long long>(timer.elapsed()));
}

namespace {

// A stored custom table list whose second table lacks its second P-state: its size counts
// more P-states than the file holds. The file is refused before anything takes it, with the
// reason; the run never starts.
TEST_F(VantrelProcessTest, CustomTablesWithAMissingEntryAreRefusedAndTheRunNeverStarts)
{
    const char* pstate = "   <pstate><Enable>1</Enable><FID>16</FID><DID>%1</DID><VID>36</VID>"
                         "<NbFID>6</NbFID><NbVID>36</NbVID></pstate>\n";
    QFile file(path("custom.vnx"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString("<XVR_Vantrel>\n <cpuSettings>\n  <pstateTable>\n   <source>custom</source>\n"
                       "   <size>2</size>\n%1%2  </pstateTable>\n  <pstateTable>\n   <source>custom</source>\n"
                       "   <size>2</size>\n%1  </pstateTable>\n </cpuSettings>\n</XVR_Vantrel>\n")
                   .arg(QString(pstate).arg(0), QString(pstate).arg(1))
                   .toUtf8());
    file.close();
    const Outcome outcome = run({"-load", "custom.vnx", "-loop", "1", "-quit"});
    ASSERT_TRUE(outcome.finished) << describe(outcome);
    EXPECT_EQ(outcome.exitCode, 1) << describe(outcome);
    EXPECT_TRUE(outcome.err.contains("Configuration Error: Configuration file could not be loaded. CPU 1 "
                                     "(cpuSettings/pstateTable[1]/size): size 2 counts more P-states than the 1 "
                                     "the file holds."))
        << describe(outcome);
    EXPECT_FALSE(outcome.err.contains("called before")) << describe(outcome);
    EXPECT_FALSE(QFileInfo::exists(path("VantrelLog.csv"))) << describe(outcome);
}

struct ReasonCase
{
    const char* name;
    QByteArray content;
    QString box;  // the one box, as File > Open shows it, inside the command line's error
};

// Every -load the program refuses says why: the command line's error is the one box, and it
// carries what File > Open shows; the unattended run exits 1 and writes no log.
TEST_F(VantrelProcessTest, EveryRefusedLoadSaysWhyInOneBox)
{
    const QString incompatible = "Configuration Error: Configuration file could not be loaded. Configuration file is "
                                 "from incompatible system or Vantrel version.";
    const QByteArray table = "<cpuSettings><pstateTable><source>custom</source><size>2</size>"
                             "<pstate><Enable>1</Enable><FID>16</FID><DID>0</DID><VID>36</VID><NbFID>6</NbFID>"
                             "<NbVID>36</NbVID><HwIndex>1</HwIndex></pstate>%1</pstateTable></cpuSettings>";
    const auto file = [](const QByteArray& body) { return "<XVR_Vantrel>" + body + "</XVR_Vantrel>\n"; };
    const auto second = [&](const char* keys) { return file(QByteArray(table).replace("%1", QByteArray("<pstate>") + keys + "</pstate>")); };
    const std::vector<ReasonCase> cases = {
        {"HwIndex -1", second("<HwIndex>-1</HwIndex>"), incompatible + "\nKey HwIndex cannot take the value \"-1\"."},
        {"Enable 512", second("<Enable>512</Enable>"), incompatible + "\nKey Enable cannot take the value \"512\"."},
        {"unknown element", file("<Bogus>1</Bogus>"),
         incompatible + "\nKey Bogus is not one this machine's configuration holds."},
        {"Unread in the snapshot", file("<System><pstateTable><pstate><Unread>0</Unread></pstate></pstateTable></System>"),
         incompatible + "\nKey Unread is not one this machine's configuration holds."},
        {"another family", file("<NodeSetting><Node0><NbPs0ResTmrMin>1</NbPs0ResTmrMin></Node0></NodeSetting>"),
         incompatible + "\nKey NbPs0ResTmrMin is not one this machine's configuration holds."},
        {"too large", file("<!--" + QByteArray(5 << 20, 'x') + "-->"),
         "Configuration Error: Configuration file could not be loaded.\nConfiguration file is too large: bad.vnx "
         "holds 5242915 bytes; a configuration file holds at most 4194304."},
        {"stored indexes descend", second("<Enable>1</Enable><FID>16</FID><DID>1</DID><VID>36</VID><NbFID>6</NbFID>"
                                          "<NbVID>36</NbVID><HwIndex>0</HwIndex>"),
         "Configuration Error: Configuration file could not be loaded. CPU 0 (cpuSettings/pstateTable[0]): the "
         "hardware indexes (HwIndex) do not ascend."},
    };
    const QByteArray earlierLog = "PState source: an earlier run\nkept byte for byte\n";
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile bad(path("bad.vnx"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write(c.content);
        bad.close();
        QFile log(path("VantrelLog.csv"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        log.write(earlierLog);
        log.close();
        const Outcome outcome = run({"-load", "bad.vnx", "-loop", "1", "-quit"});
        ASSERT_TRUE(outcome.finished) << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 1) << describe(outcome);
        EXPECT_TRUE(outcome.err.contains("Commandline Error: Could not load configuration file: bad.vnx\n" + c.box + "\n"))
            << c.box.toStdString() << "\n" << describe(outcome);
        EXPECT_EQ(outcome.err.count("Commandline Error:"), 1) << describe(outcome);
        EXPECT_EQ(outcome.err.count("Configuration file could not be loaded."), 1) << describe(outcome);
        EXPECT_EQ(contentOf(path("VantrelLog.csv")), earlierLog);
        EXPECT_FALSE(QFileInfo::exists(path("VantrelLog")));
    }
}

struct RefusedLoadCase
{
    QString machine;
    const char* switches;  // the window's switches the file sets
    const char* size;      // the table's size key, where the family stores one
    const char* pstate;    // one stored P-state, %1 its hardware index
};

// A file whose stored hardware indexes descend is refused before anything takes it: the
// configuration error box, exit 1, no run, no register written, no log (neither the one -log
// names nor the default one, whose earlier file in the working directory stays as it was).
// On Taly the file also asks for power measurement mode, which a refused file must not bring.
TEST_F(VantrelProcessTest, ARefusedLoadRunsNothingWritesNoLogAndExitsOne)
{
    const char* veskPState = "   <pstate><Enable>1</Enable><FID>16</FID><DID>0</DID><VID>36</VID>"
                             "<NbFID>6</NbFID><NbVID>36</NbVID><HwIndex>%1</HwIndex></pstate>\n";
    const char* talyPState = "   <pstate><Enable>1</Enable><FID>16</FID><DID>0</DID><VID>36</VID>"
                             "<HwIndex>%1</HwIndex></pstate>\n";
    const char* measuring = " <powerMeasurementMode>1</powerMeasurementMode>\n <usePStateControl>1</usePStateControl>\n";
    const std::vector<RefusedLoadCase> cases = {
        {"", "", "   <size>2</size>\n", veskPState},
        {"taly", measuring, "", talyPState},
        {"taly-fmax", measuring, "", talyPState}};
    const QByteArray earlierLog = "PState source: an earlier run\nkept byte for byte\n";
    for (const RefusedLoadCase& c : cases) {
        SCOPED_TRACE(c.machine.toStdString());
        QFile file(path("bad.vnx"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QString("<XVR_Vantrel>\n%1 <cpuSettings>\n  <pstateTable>\n   <source>custom</source>\n"
                           "%2%3%4  </pstateTable>\n </cpuSettings>\n</XVR_Vantrel>\n")
                       .arg(c.switches, c.size, QString(c.pstate).arg(1), QString(c.pstate).arg(0))
                       .toUtf8());
        file.close();
        QFile log(path("VantrelLog.csv"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        log.write(earlierLog);
        log.close();
        const Outcome outcome = run({"-load", "bad.vnx", "-log", "Wanted.csv", "-loop", "1", "-quit"}, c.machine);
        ASSERT_TRUE(outcome.finished) << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 1) << describe(outcome);
        EXPECT_TRUE(outcome.err.contains("Configuration Error: Configuration file could not be loaded."))
            << describe(outcome);
        EXPECT_TRUE(outcome.err.contains("Could not load configuration file: bad.vnx")) << describe(outcome);
        EXPECT_FALSE(outcome.err.contains("Consolidating")) << describe(outcome);
        EXPECT_FALSE(QFileInfo::exists(path("Wanted.csv")));
        EXPECT_FALSE(QFileInfo::exists(path("Wanted")));
        EXPECT_FALSE(QFileInfo::exists(path("VantrelLog")));
        EXPECT_EQ(contentOf(path("VantrelLog.csv")), earlierLog);
    }
}

// The number of boosted P-states (D18F4x15C[4:2]) says which hardware P-state each software
// number reaches. When it cannot be read, it is not taken for 0: no core is sent anywhere by
// it, the run is refused with a box that names the register, and the script learns that the
// run never ran.
TEST_F(VantrelProcessTest, AnUnreadBoostedStateCountRunsNoTransitionAndFailsTheRun)
{
    for (const char* base : {"vesk", "cadi-2node", "sorn", "pirk", "mure"}) {
        SCOPED_TRACE(base);
        emptyTheDirectory();
        writeProfile(QString(R"({"base": "%1", "faults": [{"pci": "F4x15C", "access": "read"}]})").arg(base));
        const Outcome outcome = run({"-delay", "0", "-loop", "1", "-log", "L.csv", "-quit"}, path("machine.json"));
        ASSERT_TRUE(outcome.finished) << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 1) << describe(outcome);
        EXPECT_TRUE(outcome.err.contains(QRegularExpression(
            "Vantrel Warning: The transition test cannot start: [^\\n]*D18F4x15C[^\\n]*could not be read")))
            << describe(outcome);
        EXPECT_FALSE(QFileInfo::exists(path("L.csv")));
        EXPECT_FALSE(QFileInfo::exists(path("L")));
    }
}

// A processor that cannot be pinned to and that refuses CPUID function 1 cannot take part in
// the run; an unattended run says which one it left out, on standard error and in its log, and
// does not exit 0 (3: the run ran without it). The machine's profile names the refusal.
TEST_F(VantrelProcessTest, AProcessorThatCannotBeIdentifiedIsNamedLoggedAndFailsTheRun)
{
    // The last CPU is the one an unpinned thread runs on.
    const struct
    {
        const char* base;
        int refused;
        int blocks;
    } cases[] = {{"vesk", 1, 3}, {"vesk", 3, 3}, {"cadi-2node", 9, 15}, {"cadi-2node", 15, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " without " + std::to_string(c.refused));
        emptyTheDirectory();
        writeProfile(QString(R"({"base": "%1", "faults": [{"cpuid": "00000001", "cpu": %2}]})").arg(c.base).arg(c.refused));
        const Outcome outcome = run({"-delay", "0", "-loop", "1", "-log", "L.csv", "-quit"}, path("machine.json"));
        ASSERT_TRUE(outcome.finished) << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 3) << describe(outcome);
        const QString named = QString("processor number %1 ").arg(c.refused);
        EXPECT_TRUE(outcome.err.contains("Vantrel Warning: Could not identify " + named)) << describe(outcome);

        const QString log = QString::fromUtf8(contentOf(path("L.csv")));
        EXPECT_TRUE(log.contains(QRegularExpression("\\nRun started: [^\\n]+\\nLeft out: ")))
            << log.left(3000).toStdString();
        EXPECT_TRUE(log.contains("\nLeft out: " + named
                                 + "(the operating system's numbering; not identified: no answer to CPUID function 1)\n\n  APICID:"))
            << log.left(3000).toStdString();
        EXPECT_FALSE(log.contains(QString("Processor %1,").arg(c.refused))) << log.left(3000).toStdString();
        EXPECT_TRUE(log.contains(QString("Processor %1,").arg(c.refused - 1))) << log.left(3000).toStdString();
        const int apicLine = log.indexOf("  APICID:");
        ASSERT_GE(apicLine, 0);
        EXPECT_EQ(log.mid(apicLine, log.indexOf('\n', apicLine) - apicLine).count(QRegularExpression(",\\s*\\d+")), c.blocks);
        EXPECT_FALSE(QFileInfo::exists(path("L")));
        // The processors that are left read the node's registers as well as without the fault.
        EXPECT_FALSE(outcome.err.contains("could not be read")) << describe(outcome);
        EXPECT_EQ(failedTransitions(log), 0) << log.mid(apicLine, 3000).toStdString();
    }
}

// A P-state whose register cannot be read is left out of the run as a processor is: the
// unattended run goes on with every other P-state of every core, names the CPU (by APIC ID, as
// the log does) and the register on standard error and in the merged log, and exits 3. A Taly
// CPU none of whose P-state registers can be read runs nothing and is named the same way. A
// failure that gives 1 still gives 1. The processes keep their home, runtime directory and
// scheme store in the test's directory.
TEST_F(VantrelProcessTest, AnUnreadPStateRegisterIsNamedAndFailsTheRunWhileTheRestRuns)
{
    QStringList everyRegisterOfCPU1;
    for (int n = 4; n < 12; ++n)
        everyRegisterOfCPU1 << QString(R"({"msr": "C001006%1", "access": "read", "cpu": 1})").arg(QString::number(n, 16).toUpper());
    const QString oneRegister = R"({"base": "%1", "faults": [{"msr": "%2", "access": "read", "cpu": %3}]})";
    const struct
    {
        const char* what;
        QString profile;
        QString named; // what the lines name after "Left out: "
        int blocks;
        bool staleRunDirectory;
        int exitCode;
    } cases[] = {
        {"vesk, C001_0065 of CPU 1", oneRegister.arg("vesk", "C0010065").arg(1),
         "P-state register C001_0065 of CPU 1 (could not be read)", 4, false, 3},
        {"cadi, C001_0068 of CPU 5", oneRegister.arg("cadi", "C0010068").arg(5),
         "P-state register C001_0068 of CPU 5 (could not be read)", 8, false, 3},
        {"cadi, the boosted C001_0065 of CPU 1", oneRegister.arg("cadi", "C0010065").arg(1),
         "P-state register C001_0065 of CPU 1 (could not be read)", 8, false, 3},
        {"taly, every P-state register of CPU 1", R"({"base": "taly", "faults": [)" + everyRegisterOfCPU1.join(", ") + "]}",
         "every P-state of CPU 1 (none of its P-state registers could be read)", 1, false, 3},
        {"vesk, C001_0065 of CPU 1, a stale run directory", oneRegister.arg("vesk", "C0010065").arg(1), QString(), 0,
         true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emptyTheDirectory();
        writeProfile(c.profile);
        if (c.staleRunDirectory) {
            ASSERT_TRUE(QDir().mkpath(path("L")));
        }
        QProcessEnvironment env = environment(path("machine.json"));
        ASSERT_TRUE(QDir().mkpath(path("home")));
        env.insert("HOME", path("home"));
        env.remove("XDG_STATE_HOME");
        QProcess process;
        start(process, {"-delay", "0", "-loop", "1", "-log", "L.csv", "-quit"}, env);
        const Outcome outcome = finish(process);
        ASSERT_TRUE(outcome.finished) << describe(outcome);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << describe(outcome);
        EXPECT_FALSE(outcome.err.contains("Vantrel Error")) << describe(outcome);
        if (c.staleRunDirectory)
            continue;
        EXPECT_TRUE(outcome.err.contains("Left out of the run: " + c.named + "\n")) << describe(outcome);

        const QString log = QString::fromUtf8(contentOf(path("L.csv")));
        EXPECT_TRUE(log.contains(QRegularExpression("\\nRun started: [^\\n]+\\nLeft out: ")))
            << log.left(3000).toStdString();
        EXPECT_TRUE(log.contains("\nLeft out: " + c.named + "\n\n  APICID:")) << log.left(3000).toStdString();
        // Every other core ran, and so did the CPU's other P-states.
        const int apicLine = log.indexOf("  APICID:");
        ASSERT_GE(apicLine, 0) << describe(outcome);
        EXPECT_EQ(log.mid(apicLine, log.indexOf('\n', apicLine) - apicLine).count(QRegularExpression(",\\s*\\d+")),
                  c.blocks);
        EXPECT_EQ(failedTransitions(log), 0) << log.mid(apicLine, 3000).toStdString();
        EXPECT_FALSE(QFileInfo::exists(path("L")));
    }

    // The same run on the healthy machine leaves nothing out.
    for (const char* preset : {"vesk", "cadi", "taly"}) {
        SCOPED_TRACE(preset);
        emptyTheDirectory();
        QProcessEnvironment env = environment(preset);
        ASSERT_TRUE(QDir().mkpath(path("home")));
        env.insert("HOME", path("home"));
        env.remove("XDG_STATE_HOME");
        QProcess process;
        start(process, {"-delay", "0", "-loop", "1", "-log", "L.csv", "-quit"}, env);
        const Outcome outcome = finish(process);
        ASSERT_TRUE(outcome.finished) << describe(outcome);
        EXPECT_EQ(outcome.exitCode, 0) << describe(outcome);
        EXPECT_FALSE(outcome.err.contains("Left out")) << describe(outcome);
        EXPECT_FALSE(contentOf(path("L.csv")).contains("Left out")) << describe(outcome);
    }
}

// A processor that takes no part, whatever its place, leaves the others to run: a whole node
// (refusing CPUID function 1, or left out by the process's affinity mask) and a Taly node's
// first CPU. The log names what was left out and why; only the user's own affinity mask keeps
// the exit code 0. With no processor left to run on, start-up says why in the user's words.
TEST_F(VantrelProcessTest, ProcessorsLeftOutAnywhereLeaveTheOthersToRunAndAreNamed)
{
    const QString nodeOne = "processor numbers 6, 7, 8, 9, 10, 11 (the operating system's numbering; ";
    const struct
    {
        const char* what;
        const char* profile;
        int exitCode;
        int blocks;
        QString leftOut;
    } cases[] = {
        {"vesk-2node without node 1",
         R"({"base": "vesk-2node", "faults": [{"cpuid": "00000001", "cpu": 6}, {"cpuid": "00000001", "cpu": 7},
             {"cpuid": "00000001", "cpu": 8}, {"cpuid": "00000001", "cpu": 9}, {"cpuid": "00000001", "cpu": 10},
             {"cpuid": "00000001", "cpu": 11}]})",
         3, 18, nodeOne + "not identified: no answer to CPUID function 1)"},
        {"vesk-2node with node 1 outside the affinity mask", R"({"base": "vesk-2node", "os": {"processMask": "FFF03F"}})",
         0, 18, nodeOne + "outside the process's affinity mask)"},
        {"taly without CPU 0", R"({"base": "taly", "faults": [{"cpuid": "00000001", "cpu": 0}]})", 3, 1,
         "processor number 0 (the operating system's numbering; not identified: no answer to CPUID function 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emptyTheDirectory();
        writeProfile(c.profile);
        const Outcome outcome = run({"-delay", "0", "-loop", "1", "-log", "L.csv", "-quit"}, path("machine.json"));
        ASSERT_TRUE(outcome.finished) << describe(outcome);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << describe(outcome);
        EXPECT_FALSE(outcome.err.contains("Vantrel Error")) << describe(outcome);
        const QString log = QString::fromUtf8(contentOf(path("L.csv")));
        EXPECT_TRUE(log.contains("\nLeft out: " + c.leftOut + "\n")) << log.left(3000).toStdString();
        const int apicLine = log.indexOf("  APICID:");
        ASSERT_GE(apicLine, 0) << describe(outcome);
        EXPECT_EQ(log.mid(apicLine, log.indexOf('\n', apicLine) - apicLine).count(QRegularExpression(",\\s*\\d+")), c.blocks);
        EXPECT_EQ(failedTransitions(log), 0) << log.mid(apicLine, 3000).toStdString();
    }

    emptyTheDirectory();
    writeProfile(R"({"base": "vesk", "faults": [{"cpuid": "00000001"}]})");
    const Outcome none = run({"-delay", "0", "-loop", "1", "-log", "L.csv", "-quit"}, path("machine.json"));
    ASSERT_TRUE(none.finished) << describe(none);
    EXPECT_EQ(none.exitCode, 1) << describe(none);
    EXPECT_TRUE(none.err.contains("Vantrel Error: Could not identify any processor: processor numbers 0, 1, 2, 3 did "
                                  "not answer CPUID function 1.\n"))
        << describe(none);
    EXPECT_EQ(none.err.count("Vantrel Error"), 1) << describe(none);
    EXPECT_FALSE(QFileInfo::exists(path("L.csv")));
}

} // namespace

// A script's unattended run on every family preset, each in its own vantrel process
// (VANTREL_NONINTERACTIVE=1): the transition test runs two loops, its logs are merged into
// the one file, and the process exits 0.

#include "app/Configuration.h"
#include "app/ConfigurationFile.h"
#include "app/FamilyFactory.h"
#include "features/BoostSettingsConfig.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/AppController.h"
#include "lowlevel/PowerSchemeManager.h"
#include "lowlevel/SystemAccessor.h"
#include "tests/support/SimulatedPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace
{
// Three minutes, in milliseconds. A run that takes longer is killed and its Outcome keeps finished
// at false.
const int PROCESS_TIMEOUT_MS = 180000;

struct FamilyRun
{
    const char* preset;
    // The dump's column heads: one index column on Brix and Taly, two on the others.
    const char* header;
    // Log blocks: one per core, one per node on Brix.
    int blocks;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FamilyRun. Without it a failure would print the struct as raw bytes.
void PrintTo(const FamilyRun& run, std::ostream* out)
{
    *out << run.preset;
}

// Both heads are compared with startsWith, so the padding inside the names counts. TWO_INDEXES
// stops after the voltage column, so later columns are not compared by name.
const char* const ONE_INDEX = "PState ID,Core Freq,Core Voltage,Nb Freq,Nb Voltage,   Power,Trans Lat,Bus Mas "
                              "Lat,   Control,    Status";
const char* const TWO_INDEXES = "PState SW ID,PState HW ID,Core Freq,Core Voltage,";

// The defaults stand for a process that never started: not finished, and an exit code that cannot
// pass for success.
struct Outcome
{
    bool finished = false;
    int exitCode = -1;
    QString err;
};

class FamilyRunProcessTest : public ::testing::TestWithParam<FamilyRun>
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Runs the program to its end in the test's temporary directory. Relative file names in the
    // arguments therefore resolve there, where path() looks for them.
    Outcome run(const QString& machine, const QStringList& arguments)
    {
        // Resolved from the test program's own location, so the directory the tests are started
        // from does not matter.
        const QString vantrel = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../vantrel");
        EXPECT_TRUE(QFileInfo(vantrel).isExecutable()) << "build the vantrel target";
        // Starts from the inherited environment, so that only the variables set below differ for
        // the child.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VANTREL_NONINTERACTIVE", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VANTREL_POWER_STATE", path("power.json"));
        env.insert("XDG_RUNTIME_DIR", m_dir.path());
        env.insert("VANTREL_MACHINE", machine);
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.setProcessEnvironment(env);
        process.start(vantrel, arguments);
        Outcome outcome;
        if (!process.waitForStarted(10000))
            return outcome;
        // This wait also collects the child's output, so a long stderr does not fill the pipe and
        // block the run.
        outcome.finished = process.waitForFinished(PROCESS_TIMEOUT_MS);
        if (!outcome.finished) {
            // The second wait lets the killed process end before its stderr is read and the
            // QProcess is destroyed.
            process.kill();
            process.waitForFinished(10000);
        }
        // exitCode() means something only after a normal exit; a crash or a kill becomes -1, so it
        // cannot be taken for 0.
        outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.err = QString::fromUtf8(process.readAllStandardError());
        return outcome;
    }

    QTemporaryDir m_dir;
};

std::string describe(const Outcome& outcome)
{
    return "exit " + std::to_string(outcome.exitCode) + "\nstderr tail:\n" + outcome.err.right(2000).toStdString();
}

// The APIC IDs (or node ids) at the head of the log blocks.
int blockCount(const QString& log)
{
    const int at = log.indexOf("APICID:,");
    if (at < 0)
        return 0;
    // Cut at the line end, or the numbers of the rows below would be counted as well.
    const QString line = log.mid(at, log.indexOf('\n', at) - at);
    // Counts the commas that a number follows, so empty cells between the blocks add nothing:
    // "APICID:,0,,,1" gives 2.
    return line.count(QRegularExpression(",\\s*\\d+"));
}

TEST_P(FamilyRunProcessTest, LoopRunMergesTheFamilyLogAndExitsZero)
{
    const FamilyRun& family = GetParam();
    const Outcome outcome = run(family.preset, {"-loop", "2", "-log", "VantrelLog.csv", "-quit"});
    // Fatal, because the exit code and the log say nothing about a run that was cut off.
    ASSERT_TRUE(outcome.finished) << describe(outcome);
    EXPECT_EQ(outcome.exitCode, 0) << describe(outcome);
    EXPECT_FALSE(outcome.err.contains("CPU not supported.")) << describe(outcome);

    QFile file(path("VantrelLog.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << describe(outcome);
    const QString log = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(log.startsWith("PState source: ")) << log.left(200).toStdString();
    const QStringList lines = log.split('\n');
    // QStringList::indexOf wants the expression to match the whole line, hence the trailing ".*".
    // The pattern accepts both "PState ID," and "PState SW ID,".
    const int head = lines.indexOf(QRegularExpression("^PState .*ID,.*"));
    ASSERT_GE(head, 0) << log.left(600).toStdString();
    EXPECT_TRUE(lines[head].startsWith(QLatin1String(family.header))) << lines[head].toStdString();
    // At least one P-state row under the head, with the Control and Status columns.
    ASSERT_LT(head + 1, lines.size());
    // Equal comma counts mean that the row has as many columns as its head.
    EXPECT_EQ(lines[head + 1].count(','), lines[head].count(',')) << lines[head + 1].toStdString();
    EXPECT_EQ(blockCount(log), family.blocks) << log.mid(log.indexOf("APICID:"), 300).toStdString();
    EXPECT_TRUE(log.contains("timestamp,target,result,success"));
    // Nothing by the log's name without its extension may remain beside the merged file.
    EXPECT_FALSE(QFileInfo::exists(path("VantrelLog")));
}

INSTANTIATE_TEST_SUITE_P(Presets, FamilyRunProcessTest,
                         ::testing::Values(FamilyRun{"brix", ONE_INDEX, 1}, FamilyRun{"taly", ONE_INDEX, 2},
                                           FamilyRun{"taly-fmax", ONE_INDEX, 2}, FamilyRun{"sorn", TWO_INDEXES, 4},
                                           FamilyRun{"pirk", TWO_INDEXES, 2}, FamilyRun{"pirk2", TWO_INDEXES, 2},
                                           FamilyRun{"cadi", TWO_INDEXES, 8},
                                           FamilyRun{"cadi-2node", TWO_INDEXES, 16},
                                           FamilyRun{"cadi-64", TWO_INDEXES, 64},
                                           FamilyRun{"mure", TWO_INDEXES, 4}, FamilyRun{"vesk", TWO_INDEXES, 4},
                                           FamilyRun{"vesk-gfx", TWO_INDEXES, 4},
                                           FamilyRun{"vesk-gfx-2node", TWO_INDEXES, 8}),
                         [](const ::testing::TestParamInfo<FamilyRun>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "cadi-2node" becomes "cadi_2node". The names must also
                             // stay unique within the suite.
                             std::string name = info.param.preset;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

// A configuration saved on a Sorn window, with the BoostLock bit the hardware does not have.
bool saveSornFileWithTheOtherBoostLock(const QString& file)
{
    SimulatedPlatform platform("sorn");
    Configuration::resetForTesting();
    // Answers each box with its default, so that no dialog waits for a user.
    MessageBoxes::setHandler([](const MessageBoxes::Request& request) { return MessageBoxes::defaultAnswer(request); });
    bool saved = false;
    {
        // The inner block destroys the window before the handler and the Configuration are reset,
        // and while the platform it uses still exists.
        const std::pair<SystemAccessor*, PowerSchemeManager*> param(&platform.accessor(), nullptr);
        std::unique_ptr<AppController> window(
            FamilyFactory<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>>::createForSystem(
                platform.accessor(), param));
        if (window) {
            // The tree is reached afresh for each access.
            const bool locked = BoostSettingsConfig::node(0, "BoostLock").getValue<bool>();
            // Inverts the value read instead of writing a fixed one, so the file differs from the
            // machine whichever way the bit stands.
            BoostSettingsConfig::node(0, "BoostLock").setValue<bool>(!locked);
            ConfigurationFile configuration;
            configuration.save(file);
            // A missing file has size 0 too, so a save that wrote nothing returns false, as does a
            // window that was not created.
            saved = QFileInfo(file).size() > 0;
        }
    }
    MessageBoxes::setHandler(MessageBoxes::Handler());
    Configuration::resetForTesting();
    return saved;
}

// Reuses run() and path() for a single preset. TEST_F supplies no parameter, so tests on this
// fixture must not call GetParam().
class SornLoadProcessTest : public FamilyRunProcessTest
{
};

TEST_F(SornLoadProcessTest, AFileWithAnotherBoostLockIsReportedAndTheRunCompletes)
{
    ASSERT_TRUE(saveSornFileWithTheOtherBoostLock(path("other-lock.vnx")));
    const Outcome outcome = run("sorn", {"-load", "other-lock.vnx", "-loop", "2", "-log", "VantrelLog.csv", "-quit"});
    ASSERT_TRUE(outcome.finished) << describe(outcome);
    // The load error checked below goes to stderr only: the loops still run and the exit code
    // stays 0.
    EXPECT_EQ(outcome.exitCode, 0) << describe(outcome);
    EXPECT_TRUE(outcome.err.contains("Error loading Boost Configuration.")) << describe(outcome);
    QFile file(path("VantrelLog.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << describe(outcome);
    // The same four blocks as the "sorn" preset gives without a loaded file.
    EXPECT_EQ(blockCount(QString::fromUtf8(file.readAll())), 4);
}
} // namespace

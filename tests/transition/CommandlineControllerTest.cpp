/*
 * Runs command lines through a CommandlineController on a simulated machine and checks what comes
 * out: values in the global configuration tree, Qt signals, error texts and the cores' P-states.
 * The fixture builds a new controller for each test and resets the tree before and after, so
 * settings do not leak between tests. Starting values, signal spies and the loader or applier
 * callbacks are put in place before parsing, because parseAndRun writes, signals and throws while
 * it works through the options.
 */
#include "transition/CommandlineController.h"

#include "app/CommandlineError.h"
#include "app/Configuration.h"
#include "app/ConfigurationFile.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopologyXVR.h"
#include "lowlevel/PCI_gen.h"
#include "lowlevel/PCI_win.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"
#include "pstates/CorePState.h"
#include "transition/CoreTransitioner.h"
#include "transition/SystemTransitioner.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

Configuration& config()
{
    return Configuration::instance();
}

// Settings are keyed by APIC ID, not by position in the topology: ID 2 with "customOrder" reads
// cpuSettings/genericTransitionSettings/CPU2/customOrder.
std::string cpuSetting(int apicId, const char* key)
{
    return config()
        .child("cpuSettings")
        .child("genericTransitionSettings")
        .child("CPU" + std::to_string(apicId))
        .child(key)
        .getValue<std::string>();
}

// Kept apart from cpuSetting because the delay is read as an int, not as a string.
int cpuDelay(int apicId)
{
    return config()
        .child("cpuSettings")
        .child("genericTransitionSettings")
        .child("CPU" + std::to_string(apicId))
        .child("delay")
        .getValue<int>();
}

// The default simulated Vesk machine with the platform objects as start-up builds them,
// a system transitioner for -high and -low, and a fresh configuration tree.
class CommandlineControllerTest : public ::testing::Test
{
protected:
    CommandlineControllerTest()
        : m_machine(QStringLiteral("vesk")),
          m_topology(new CPUTopologyXVR),
          m_pci(new PCI_win),
          m_accessor(new SystemAccessor(m_topology.get(), m_pci.get()))
    {
        // Must precede the transitioner and controller, so that neither can pick up values an
        // earlier test left in the singleton.
        Configuration::resetForTesting();
        m_accessor->createCPUIDAccessors();
        m_accessor->createMSRAccessors();
        m_accessor->createIOAccessors();
        m_accessor->createMemoryAccessors();
        m_accessor->createMMIOAccessors();
        // PCI_gen needs the accessor, and the accessor needs a PCI object from the start. So the
        // accessor begins on m_pci and is switched to m_routing once that exists.
        m_routing.reset(new PCI_gen(m_accessor.get(), m_pci.get()));
        m_accessor->setPCI(m_routing.get());
        m_transitioner.reset(new SystemTransitioner(m_accessor.get(), CorePStateTable::Auto));
        m_controller.reset(new CommandlineController(m_accessor.get(), m_transitioner.get(), nullptr));
    }

    ~CommandlineControllerTest() override
    {
        // Users go before what they use: the controller was given raw pointers to the transitioner
        // and the accessor, and the transitioner one to the accessor. The PCI objects, the
        // topology and the machine outlive this body and are destroyed as members.
        m_controller.reset();
        m_transitioner.reset();
        m_accessor.reset();
        Configuration::resetForTesting();
    }

    // The first element plays the program name and is not read as an option; without it the first
    // real option would take that place.
    void parse(const QStringList& options) { m_controller->parseAndRun(QStringList{"vantrel"} + options); }

    // The message of the CommandlineError that the options raise; "(none)" when none.
    std::string errorOf(const QStringList& options)
    {
        try {
            parse(options);
        } catch (const CommandlineError& error) {
            return error.what();
        }
        // The marker has to differ from "", because -help and -? raise an error whose text is
        // empty.
        return "(none)";
    }

    std::vector<int> apicIds() const
    {
        std::vector<int> ids;
        for (const CPU* cpu : m_topology->cpus())
            ids.push_back(cpu->apicId);
        return ids;
    }

    // Declared first so that the simulated machine exists before the platform objects are built
    // and is destroyed after all of them.
    sim::ScopedMachine m_machine;
    std::unique_ptr<CPUTopologyXVR> m_topology;
    std::unique_ptr<PCI> m_pci;
    std::unique_ptr<SystemAccessor> m_accessor;
    std::unique_ptr<PCI> m_routing;
    std::unique_ptr<SystemTransitioner> m_transitioner;
    std::unique_ptr<CommandlineController> m_controller;
};

struct ErrorCase
{
    QStringList options;
    std::string message;
};

// A word starting with a dash is not accepted as a value: "-s -r" and "-delay -5" both fail as a
// missing value, not as a bad one.
TEST_F(CommandlineControllerTest, EveryWrongOptionRaisesItsText)
{
    // Some texts show how far parsing got. "sequentialxyz" is reported as "xyz" because the
    // "sequential" prefix is removed before the lookup. In "1,,2" the empty field is the culprit,
    // so the message ends after the colon and blank; "1, 2" keeps the blank of " 2", giving two.
    // For -delay, 2147483647 still fits an int and fails the range check, while the -loop value
    // 99999999999 does not fit and is reported as no integer.
    const std::vector<ErrorCase> cases = {
        {{"-bogus"}, "Unknown command: -bogus"},
        {{"settings.vnx"}, "Unknown command: settings.vnx"},
        {{"-m"}, "No mode specified with -mode command."},
        {{"-m", "immediate"}, "Unknown transition ordering: immediate"},
        {{"-m", "sequentialxyz"}, "Unknown transition ordering: xyz"},
        {{"-m", "custom"}, "No custom order specified with -mode Custom command"},
        {{"-m", "custom", "1,,2"}, "Non-integer PState index in custom ordering: "},
        {{"-m", "custom", "1,2x"}, "Non-integer PState index in custom ordering: 2x"},
        {{"-m", "custom", "1, 2"}, "Non-integer PState index in custom ordering:  2"},
        {{"-s", "-r"}, "No synchronization mode specified with -sync command."},
        {{"-s", "lockstep"}, "Unknown synchronization mode: lockstep"},
        {{"-delay", "-5"}, "No delay specified with -delay command."},
        {{"-delay", "5ms"}, "Delay must be specified as an integer."},
        {{"-delay", " 5"}, "Delay must be specified as an integer."},
        {{"-delay", "0x10"}, "Delay must be specified as an integer."},
        {{"-delay", "1000000"}, "Delay must be specified as an integer from 0 to 999999."},
        {{"-delay", "+2147483647"}, "Delay must be specified as an integer from 0 to 999999."},
        {{"-load"}, "No config file specified with -load command."},
        {{"-load", "/nonexistent/settings.vnx"},
         "Could not load configuration file: /nonexistent/settings.vnx\n"
         "Could not open file /nonexistent/settings.vnx: No such file or directory"},
        {{"-log"}, "No log file specified with -log command."},
        {{"-run", "soon"}, "Run duration must be specified as an integer."},
        {{"-loop"}, "No loop count specified with -loop command."},
        {{"-loop", "3x"}, "Loop count must be specified as an integer."},
        {{"-loop", "99999999999"}, "Loop count must be specified as an integer."},
        {{"-logenable"}, "Either 0 or 1 must be specified with -logenable command."},
        {{"-logenable", "2"}, "Either 0 or 1 must be specified with -logenable command."},
        {{"-logenable", "on"}, "Either 0 or 1 must be specified with -logenable command."},
        {{"-help"}, ""},
        {{"-?"}, ""},
        {{"-HELP"}, ""},
    };
    // EXPECT lets the remaining cases run after a mismatch, so the joined options are printed to
    // tell which one failed.
    for (const ErrorCase& c : cases)
        EXPECT_EQ(errorOf(c.options), c.message) << c.options.join(' ').toStdString();
}

// Matching ignores case and takes any part of a name. "d" occurs in both Down and Random and
// yields Down; "om" occurs in both Random and Custom and yields Random. A bare "sequential" leaves
// an empty rest, which every name contains, so the first order, Up, wins.
TEST_F(CommandlineControllerTest, ModeNamesSelectTheFirstOrderThatContainsThem)
{
    const std::vector<std::pair<QStringList, std::string>> cases = {
        {{"-m", "d"}, "Down"},
        {{"-m", "om"}, "Random"},
        {{"-m", "sequentialup"}, "Up"},
        {{"-MODE", "SEQUENTIALDOWN"}, "Down"},
        {{"-m", "sequential"}, "Up"},
        {{"-Mode", "random"}, "Random"},
    };
    for (const auto& c : cases) {
        // The cases share one tree, but neighbouring cases expect different orders, so a value
        // left by the previous case cannot pass for a new one. Keep that when adding cases.
        parse(c.first);
        for (int apicId : apicIds())
            EXPECT_EQ(cpuSetting(apicId, "transitionOrder"), c.second) << c.first.join(' ').toStdString();
    }
}

// "Ordered" is accepted as another word for Custom and is stored under the latter name, with the
// index list kept as typed.
TEST_F(CommandlineControllerTest, OrderedBecomesCustomWithItsListOnEveryCPU)
{
    parse({"-m", "Ordered", "0,1,2"});
    for (int apicId : apicIds()) {
        EXPECT_EQ(cpuSetting(apicId, "transitionOrder"), "Custom");
        EXPECT_EQ(cpuSetting(apicId, "customOrder"), "0,1,2");
    }
}

TEST_F(CommandlineControllerTest, SyncDelayAndLogFileReachTheConfiguration)
{
    // Shortened names in either case must be stored as the full name, since the tree holds the
    // mode as text.
    const std::vector<std::pair<QString, std::string>> modes = {
        {"all", "All-Combinations"}, {"un", "Unsynchronized"}, {"SEQ", "Sequential"}, {"simul", "Simultaneous"}};
    for (const auto& mode : modes) {
        parse({"-s", mode.first});
        EXPECT_EQ(config().child("syncmode").getValue<std::string>(), mode.second);
    }
    // The largest delay accepted; 1000000 is refused in the error table above.
    parse({"-d", "999999"});
    EXPECT_EQ(config().child("syncdelay").getValue<int>(), 999999);
    // An explicit plus sign is valid, and two options in one call must both take effect.
    parse({"-d", "+25", "-log", "/tmp/run.csv"});
    EXPECT_EQ(config().child("syncdelay").getValue<int>(), 25);
    // One -d value lands in two places: the global syncdelay and the delay of each CPU.
    for (int apicId : apicIds())
        EXPECT_EQ(cpuDelay(apicId), 25);
    EXPECT_EQ(config().child("general").child("logfile").getValue<std::string>(), "/tmp/run.csv");
}

TEST_F(CommandlineControllerTest, WithoutOptionsOnlyLoggingIsWrittenAndNothingIsSignalled)
{
    QSignalSpy changed(m_controller.get(), SIGNAL(configChanged()));
    QSignalSpy started(m_controller.get(), SIGNAL(startRun()));
    // Starts from false so that the true checked below can only have been written by parse.
    config().child("general").child("loggingEnabled").setValue<bool>(false);
    parse({});
    EXPECT_TRUE(config().child("general").child("loggingEnabled").getValue<bool>());
    // Switching logging on by default is not announced as a change; compare the next test, where
    // an explicit -logenable is.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(started.count(), 0);
}

TEST_F(CommandlineControllerTest, LogEnableZeroSwitchesLoggingOffAndAnnouncesTheChange)
{
    QSignalSpy changed(m_controller.get(), SIGNAL(configChanged()));
    parse({"-logenable", "0"});
    EXPECT_FALSE(config().child("general").child("loggingEnabled").getValue<bool>());
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(CommandlineControllerTest, LoadedFileIsAppliedButLoggingStaysOnWithoutLogEnable)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("saved.vnx");
    config().setRootName("XVR_Vantrel");
    config().child("syncmode").setValue<std::string>("Sequential");
    // The file is saved with logging off and the tree also stays off, so the true at the end shows
    // that the default is written after the file has been loaded.
    config().child("general").child("loggingEnabled").setValue<bool>(false);
    ConfigurationFile().save(file);
    // Moves the tree away from the saved value; otherwise "Sequential" would be found even if the
    // file were never applied.
    config().child("syncmode").setValue<std::string>("Simultaneous");

    parse({"-load", file});
    EXPECT_EQ(config().child("syncmode").getValue<std::string>(), "Sequential");
    EXPECT_TRUE(config().child("general").child("loggingEnabled").getValue<bool>());
}

// The window's loader takes a -load file; one it refuses ends the options with the command
// line's error, which says why, before any later option and with nothing announced.
TEST_F(CommandlineControllerTest, AFileTheLoaderRefusesEndsTheOptionsWithItsReason)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("saved.vnx");
    config().setRootName("XVR_Vantrel");
    config().child("syncmode").setValue<std::string>("Sequential");
    ConfigurationFile().save(file);
    config().child("syncmode").setValue<std::string>("Simultaneous");
    config().child("general").child("logfile").setValue<std::string>("Earlier.csv");
    // The refused pass must come first: "Earlier.csv" is set only once, before the loop, and the
    // accepted pass overwrites it with "Wanted.csv".
    for (const bool accepted : {false, true}) {
        SCOPED_TRACE(accepted ? "accepted" : "refused");
        QSignalSpy changed(m_controller.get(), SIGNAL(configChanged()));
        QSignalSpy started(m_controller.get(), SIGNAL(startRun()));
        QString seen;
        // Captures this pass's locals by reference, so each pass installs its own loader before
        // parsing.
        m_controller->setLoader([&](const QString& name, std::string& refusal) {
            seen = name;
            if (accepted)
                return ConfigurationFile().load(name, true);
            refusal = "Configuration Error: the reason";
            return false;
        });
        // The options after -load act as probes: -log shows whether later options were still read,
        // and -loop whether a run was started.
        const QStringList options = {"vantrel", "-load", file, "-log", dir.filePath("Wanted.csv"), "-loop", "1"};
        std::string error;
        try {
            m_controller->parseAndRun(options);
        } catch (const CommandlineError& e) {
            error = e.what();
        }
        EXPECT_EQ(seen, file);
        EXPECT_EQ(error, accepted ? "" : "Could not load configuration file: " + file.toStdString()
                                             + "\nConfiguration Error: the reason");
        EXPECT_EQ(config().child("syncmode").getValue<std::string>(), accepted ? "Sequential" : "Simultaneous");
        EXPECT_EQ(config().child("general").child("logfile").getValue<std::string>(),
                  accepted ? dir.filePath("Wanted.csv").toStdString() : "Earlier.csv");
        // Three options that change something still give a single announcement when they succeed.
        EXPECT_EQ(changed.count(), accepted ? 1 : 0);
        EXPECT_EQ(started.count(), accepted ? 1 : 0);
        config().child("syncmode").setValue<std::string>("Simultaneous");
    }
}

// The window's applier takes what the options and a -load file put in the tree, in place of
// configChanged; when it fails, the options end with the command line's error, naming the file
// and what failed, and no run starts.
TEST_F(CommandlineControllerTest, AFileTheApplierFailsEndsTheOptionsWithWhatFailed)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("saved.vnx");
    config().setRootName("XVR_Vantrel");
    ConfigurationFile().save(file);
    for (const bool applied : {false, true}) {
        SCOPED_TRACE(applied ? "applied" : "failed");
        QSignalSpy changed(m_controller.get(), SIGNAL(configChanged()));
        QSignalSpy started(m_controller.get(), SIGNAL(startRun()));
        int calls = 0;
        // Returning false is what signals the failure; the text put in the argument becomes the
        // second line of the error.
        m_controller->setApplier([&](std::string& failure) {
            ++calls;
            if (!applied)
                failure = "Configuration Error: what failed";
            return applied;
        });
        std::string error;
        try {
            m_controller->parseAndRun(QStringList{"vantrel", "-load", file, "-loop", "1"});
        } catch (const CommandlineError& e) {
            error = e.what();
        }
        // Called once for the whole command line, not once per option.
        EXPECT_EQ(calls, 1);
        // The load itself succeeds in both passes, yet a failure in the applier is reported with
        // the same text as a file that could not be loaded.
        EXPECT_EQ(error, applied ? "" : "Could not load configuration file: " + file.toStdString()
                                            + "\nConfiguration Error: what failed");
        // Stays at zero even when applying succeeds, because the applier replaces the signal
        // instead of adding to it.
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(started.count(), applied ? 1 : 0);
    }
}

TEST_F(CommandlineControllerTest, LoopPrintsItsCountSetsTheTargetAndStartsARun)
{
    QSignalSpy loops(m_controller.get(), SIGNAL(setMaxLoops(int)));
    QSignalSpy started(m_controller.get(), SIGNAL(startRun()));
    // Capturing begins just before parse and ends right after it, so only the output of the option
    // itself is compared.
    testing::internal::CaptureStdout();
    parse({"-loop", "3"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Loop: 3\n");
    // ASSERT rather than EXPECT, because loops.at(0) below is valid only if a signal was recorded.
    ASSERT_EQ(loops.count(), 1);
    EXPECT_EQ(loops.at(0).at(0).toInt(), 3);
    EXPECT_EQ(started.count(), 1);
}

TEST_F(CommandlineControllerTest, TimedRunStopsThenQuits)
{
    std::vector<std::string> order;
    // Both handlers append to one list, which shows the order across two signals; separate spies
    // would give only their counts.
    QObject::connect(m_controller.get(), &CommandlineController::stopRun, [&] { order.push_back("stop"); });
    QObject::connect(m_controller.get(), &CommandlineController::quit, [&] { order.push_back("quit"); });
    QSignalSpy quit(m_controller.get(), SIGNAL(quit()));
    parse({"-r", "20", "-r", "-q"});
    EXPECT_EQ(m_controller->runDuration(), 20); // a bare -r keeps the earlier duration
    // wait() runs the event loop for up to five seconds and sees only signals emitted meanwhile,
    // so quit has to arrive after parse has returned.
    ASSERT_TRUE(quit.wait(5000));
    EXPECT_EQ(order, (std::vector<std::string>{"stop", "quit"}));
}

TEST_F(CommandlineControllerTest, QuitAloneStartsNothingAndLoopsCompletedQuitsOnlyWhenAsked)
{
    QSignalSpy started(m_controller.get(), SIGNAL(startRun()));
    QSignalSpy quit(m_controller.get(), SIGNAL(quit()));
    m_controller->onLoopsCompleted();
    EXPECT_EQ(quit.count(), 0);
    // -q alone only records the wish to quit; it takes effect when the loops complete.
    parse({"-q"});
    EXPECT_EQ(started.count(), 0);
    m_controller->onLoopsCompleted();
    // The count covers the whole test, so one also means that parse itself did not quit.
    EXPECT_EQ(quit.count(), 1);
}

// The state a core is in, read back from the hardware.
bool isAt(CoreTransitioner* core, CorePState* expected)
{
    CorePState* current = core->current();
    // Compares the states by value, as the one read back need not be the table's own object; a
    // null on either side counts as not being there.
    return current && expected && *current == *expected;
}

TEST_F(CommandlineControllerTest, HighAndLowMoveEveryCoreAtOnce)
{
    // Going low first gives -H a real distance to cover, so the second check cannot pass merely
    // because the cores started in their first state.
    parse({"-low"});
    for (CoreTransitioner* core : m_transitioner->coreTransitioners())
        EXPECT_TRUE(isAt(core, core->last()));
    parse({"-H"});
    for (CoreTransitioner* core : m_transitioner->coreTransitioners())
        EXPECT_TRUE(isAt(core, core->first()));
}

TEST_F(CommandlineControllerTest, OptionsBeforeAWrongOneStayWritten)
{
    // Options are applied as they are read and are not rolled back: "-s un" is already in the tree
    // when -bogus raises the error.
    EXPECT_EQ(errorOf({"-s", "un", "-bogus"}), "Unknown command: -bogus");
    EXPECT_EQ(config().child("syncmode").getValue<std::string>(), "Unsynchronized");
}

} // namespace

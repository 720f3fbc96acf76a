/*
 * Runs the main window on a simulated machine and checks what a user or a script would see: menus,
 * locked actions, files, message boxes and exit codes. Handlers in the fixture stand in for
 * message boxes and file dialogs, noting each request and answering at once. A test builds the
 * window with make(), then drives it through its actions, its command line or the table's signals
 * and slots. Runs and log merges go on in threads, so many tests let the event loop turn until a
 * state is reached instead of checking at once.
 */
#include "highlevel/ui/mainwindow/AppController.h"

#include "app/CommandlineError.h"
#include "app/Configuration.h"
#include "app/Product.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/AppControllerVesk.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "lowlevel/PowerSchemeManager.h"
#include "platform/win32/PowerPolicyStore.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "tests/support/FileSizeLimit.h"
#include "transition/AllComboTransitionSynchronizer.h"
#include "transition/CommandlineController.h"
#include "transition/CoreTransitioner.h"
#include "transition/PStateRandomOrderer.h"
#include "transition/SequentialTransitionSynchronizer.h"
#include "transition/SimultaneousTransitionSynchronizer.h"
#include "transition/SystemTransitioner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The single configuration object of the process. Tests write to it directly to prepare a state
// and read it back to see whether a load changed it.
Configuration& config()
{
    return Configuration::instance();
}

// Owns all that a window needs for one test: a temporary directory, the simulated machine and the
// recorded dialogs. The window itself is left to make(), so that a test can first write files or
// create a power scheme manager.
class AppControllerTest : public ::testing::Test
{
protected:
    AppControllerTest()
    {
        // Set before a test body can build a window or a manager, so that the power state path
        // lies in this test's own directory.
        qputenv("VANTREL_POWER_STATE", dir.filePath("power.json").toUtf8());
        // A viewer inherited from the caller's environment could change the result of the help
        // test, which expects the warning.
        qunsetenv("VANTREL_HELP_VIEWER");
        // Each box is kept as "title: text", the form the tests compare with, and gets its default
        // answer, so no modal dialog blocks the test.
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes << request.title + ": " + request.text;
            return MessageBoxes::defaultAnswer(request);
        });
        // Each file dialog returns the current fileAnswer. It starts as a null string, which the
        // tests use as the user's cancel; a test sets it before triggering the action.
        MessageBoxes::setFileHandler([this](const MessageBoxes::FileRequest& request) {
            fileRequests << request.caption;
            return fileAnswer;
        });
    }

    ~AppControllerTest() override
    {
        // The window goes first, while the handlers and the lists they write to still exist: a box
        // shown while it is being destroyed is still answered. Left to the members' own order, the
        // window would outlive boxes and fileRequests, which are declared after it.
        window.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
        MessageBoxes::setFileHandler(MessageBoxes::FileHandler());
        qunsetenv("VANTREL_POWER_STATE");
    }

    // Builds the window and keeps it in the fixture. The manager stays the caller's, so a test
    // that passes one has to destroy the window before its manager goes out of scope.
    AppControllerVesk& make(PowerSchemeManager* manager = nullptr)
    {
        // The new window is constructed before reset() deletes an earlier one, so a second make()
        // has both alive for a moment unless the test resets the window first.
        window.reset(new AppControllerVesk(&machine.accessor(), manager));
        return *window;
    }

    // Finds an action by its object name. An unknown name gives null, and the tests use the result
    // without checking it, so a renamed action crashes the test instead of failing an expectation.
    QAction* action(const char* name) const { return window->findChild<QAction*>(name); }
    QMenu* menu(const char* name) const { return window->findChild<QMenu*>(name); }
    PStateTableController& table() { return *window->tableController(); }
    SystemTransitioner& transitioner() { return *table().systemTransitioner(); }

    // Puts the program name in front, as in a real argument list, and runs the options on the
    // existing window. A CommandlineError passes through to the caller.
    void commandline(const QStringList& options)
    {
        window->commandlineController()->parseAndRun(QStringList{"vantrel"} + options);
    }

    QTemporaryDir dir;
    // Declared before the window, and so destroyed after it, because the window works on this
    // machine's accessor.
    GridTestMachine machine;
    std::unique_ptr<AppControllerVesk> window;
    QStringList boxes;
    QStringList fileRequests;
    QString fileAnswer;
};

// Turns a menu's or tool bar's actions into a list that one comparison can check for content and
// order; a separator appears as "|".
QStringList objectNames(const QList<QAction*>& actions)
{
    QStringList names;
    for (QAction* action : actions)
        names << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
    return names;
}

TEST_F(AppControllerTest, FormShowsTitleMenusAndToolBarAsBuilt)
{
    make();
    EXPECT_EQ(window->windowTitle(), QString::fromStdString(productName) + " 3.4 XVR Confidential - Advance Information");
    EXPECT_TRUE(action("m_action_usePStateControl")->isChecked());
    EXPECT_TRUE(action("m_action_restoreRegisters")->isChecked());
    EXPECT_FALSE(action("m_action_stopAll")->isEnabled());
    // The action exists but sits in no menu or tool bar, which is a stronger condition than being
    // hidden.
    EXPECT_TRUE(action("m_action_useLPMVIDs")->associatedWidgets().isEmpty());
    EXPECT_EQ(objectNames(window->findChild<QToolBar*>("toolBar")->actions()),
              QStringList({"m_action_save", "m_action_load", "m_action_nextUpAll", "m_action_nextDownAll",
                           "m_action_executeAll", "m_action_stopAll", "m_action_config", "m_action_systemInfo",
                           "m_action_dumpPST"}));
    EXPECT_EQ(objectNames(menu("menuFile")->actions()),
              QStringList({"m_action_save", "m_action_saveAs", "m_action_load", "|", "m_action_config", "|",
                           "m_action_exit"}));
    EXPECT_EQ(action("m_action_saveAs")->shortcut(), QKeySequence("Ctrl+A"));
    EXPECT_EQ(action("m_action_exit")->shortcut(), QKeySequence("Ctrl+X"));
    EXPECT_EQ(window->centralWidget(), window->tableController());
    // Vesk has neither generated tables, low-power VIDs, the control-MSR switch nor the
    // power measurement mode.
    for (QAction* hidden : {action("m_action_loadAutoGenerate"), action("m_action_useLPMVIDs"), action("m_action_usePStateControl"),
                            action("m_action_powerMeasurementMode")})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
}

TEST_F(AppControllerTest, ActionsFollowTheCountOfRunningCores)
{
    make();
    QList<QAction*> lockedWhileRunning = {action("m_action_executeAll"), action("m_action_config"), action("m_action_load"),
                                          action("m_action_displayDisabledPStates"),
                                          menu("menuLoad_PStates_From")->menuAction()};
    // The signals carry numbers of cores that are added up: 2 + 2 started and 2 stopped leaves 2
    // running, so the actions stay locked. A plain running flag would unlock them at the first
    // stop. The second stop brings the count to 0.
    emit table().coresStarted(2);
    emit table().coresStarted(2);
    emit table().coresStopped(2);
    for (QAction* action : lockedWhileRunning)
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_TRUE(action("m_action_stopAll")->isEnabled());
    emit table().coresStopped(2);
    for (QAction* action : lockedWhileRunning)
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_FALSE(action("m_action_stopAll")->isEnabled());
}

// Two conditions lock the window separately. When the 4 cores have stopped, the count is 0 and a
// new run may start, but settings and open wait for NBSoloStopped as well.
TEST_F(AppControllerTest, SettingsAndOpenStayLockedUntilTheSoloNBRunEnds)
{
    make();
    emit table().coresStarted(4);
    emit table().NBSoloStarted();
    emit table().coresStopped(4);
    EXPECT_TRUE(action("m_action_executeAll")->isEnabled());
    EXPECT_FALSE(action("m_action_config")->isEnabled());
    EXPECT_FALSE(action("m_action_load")->isEnabled());
    emit table().NBSoloStopped();
    EXPECT_TRUE(action("m_action_config")->isEnabled());
    EXPECT_TRUE(action("m_action_load")->isEnabled());
}

// A store with three schemes, "Power saver" active; with or without a scheme that keeps
// the processor state fixed.
std::string writeStore(bool withFixedScheme)
{
    win32::PowerPolicyState state = win32::defaultPowerPolicy();
    for (size_t i = 0; i < state.schemes.size(); ++i) {
        // With a minimum of 5 in each scheme, none is left that pins the processor state.
        if (!withFixedScheme)
            state.schemes[i].minimum = 5;
        // Makes a scheme whose maximum is below 100 the active one, so the saved scheme is never
        // the one the window should switch to. If several qualify, the last wins.
        if (state.schemes[i].maximum < 100)
            state.active = static_cast<int>(i);
    }
    EXPECT_TRUE(win32::savePowerPolicy(state));
    // The name is returned rather than the index, and activeScheme() answers in the same form, so
    // the two can be compared directly.
    return state.schemes[static_cast<size_t>(state.active)].name;
}

// Loads the stored policy anew on each call, so it shows what was really written and not what a
// manager remembers. A negative index means no active scheme and gives an empty name.
std::string activeScheme()
{
    win32::PowerPolicyState state = win32::loadPowerPolicy();
    return state.active >= 0 ? state.schemes[static_cast<size_t>(state.active)].name : std::string();
}

TEST_F(AppControllerTest, FixedSchemeIsSelectedAndTheSavedOneRestored)
{
    // The store has to be written before the manager is created and the window built, as the
    // window selects the scheme while it is constructed.
    const std::string saved = writeStore(true);
    std::unique_ptr<PowerSchemeManager> manager(PowerSchemeManager::create());
    make(manager.get());
    EXPECT_NE(activeScheme(), saved);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    // Destroying the window is what puts the saved scheme back. It happens here, while the
    // manager, a local of this test, is still alive.
    window.reset();
    EXPECT_EQ(activeScheme(), saved);
}

TEST_F(AppControllerTest, WithoutAFixedSchemeOneWarningAndTheSchemeStays)
{
    const std::string saved = writeStore(false);
    std::unique_ptr<PowerSchemeManager> manager(PowerSchemeManager::create());
    make(manager.get());
    // Comparing the whole list checks the text and also that the warning came only once.
    EXPECT_EQ(boxes, QStringList("Vantrel Warning: Could not select maximum performance power scheme. OS may "
                                 "interfere with Vantrel operation."));
    window.reset();
    EXPECT_EQ(activeScheme(), saved);
}

TEST_F(AppControllerTest, SaveWithoutAFileAsksAndACancelWritesNothing)
{
    make();
    // fileAnswer is still null here, so the dialog is cancelled. The dialog must have been asked
    // for, and the window must not have taken on a file name.
    action("m_action_save")->trigger();
    EXPECT_EQ(fileRequests, QStringList("Save Configuration To..."));
    EXPECT_TRUE(window->configurationFileName().isNull());
}

// If the window kept the name of a file it could not load, the next Save would overwrite that file
// without asking. The test therefore loads a broken file, saves, and checks both that a dialog
// appears and that the file's bytes are unchanged.
TEST_F(AppControllerTest, AFileThatFailsToOpenIsNeverTheFileSavedTo)
{
    make();
    fileAnswer = dir.filePath("broken.vnx");
    QFile broken(fileAnswer);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a configuration");
    broken.close();

    action("m_action_load")->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Configuration Error: Configuration file could not be loaded. Configuration file "
                                    "is from incompatible system or Vantrel version.\nXML Loading Error (line: 1 "))
        << boxes[0].toStdString();
    EXPECT_TRUE(window->configurationFileName().isNull());

    // The load has recorded its own dialog; clearing the list leaves only what Save asks for. The
    // null answer then cancels that dialog.
    fileRequests.clear();
    fileAnswer = QString();
    action("m_action_save")->trigger();
    EXPECT_EQ(fileRequests, QStringList("Save Configuration To..."));
    ASSERT_TRUE(broken.open(QIODevice::ReadOnly));
    EXPECT_EQ(broken.readAll(), QByteArray("not a configuration"));
}

// Every refused file says why in one box: File > Open shows it, and -load carries it into the
// command line's error, which is then the only box.
TEST_F(AppControllerTest, ARefusedFileSaysWhyInOneBoxThroughOpenAndTheCommandLine)
{
    const QString incompatible = "Configuration Error: Configuration file could not be loaded. Configuration file is "
                                 "from incompatible system or Vantrel version.";
    // A configuration with one table of one state; %1 is the place for the element under test.
    // Cases about the size replace the "<size>1<" part instead.
    const QString table = "<cpuSettings><pstateTable><source>custom</source><size>1</size><pstate>%1</pstate>"
                          "</pstateTable></cpuSettings>";
    // One refused file: a name for the trace, its content, and the full box text expected. The one
    // case without a full text is compared by its beginning only, since the rest is the XML
    // parser's own message.
    struct Case
    {
        const char* name;
        QString content;
        QString box;
    };
    // The values sit at the edges of what a lenient parser would let through: "1x" starts with a
    // valid number, and 4294967296 is 2^32, which would become 0 if cut to 32 bits. In the last
    // case the inserted text closes the first state and opens a second, giving indexes 1 and 0
    // with size 2.
    const std::vector<Case> cases = {
        {"HwIndex -1", table.arg("<HwIndex>-1</HwIndex>"),
         incompatible + "\nKey HwIndex cannot take the value \"-1\"."},
        {"HwIndex 1x", table.arg("<HwIndex>1x</HwIndex>"),
         incompatible + "\nKey HwIndex cannot take the value \"1x\"."},
        {"size x", table.arg("").replace("<size>1<", "<size>x<"), incompatible + "\nKey size cannot take the value \"x\"."},
        {"size 4294967296", table.arg("").replace("<size>1<", "<size>4294967296<"),
         incompatible + "\nKey size cannot take the value \"4294967296\"."},
        {"Enable 2", table.arg("<Enable>2</Enable>"), incompatible + "\nKey Enable cannot take the value \"2\"."},
        {"bool 99999", "<general><loggingEnabled>99999</loggingEnabled></general>",
         incompatible + "\nKey loggingEnabled cannot take the value \"99999\"."},
        {"unknown element", "<Bogus>1</Bogus>",
         incompatible + "\nKey Bogus is not one this machine's configuration holds."},
        {"Unread in the snapshot", "<System><pstateTable><pstate><Unread>0</Unread></pstate></pstateTable></System>",
         incompatible + "\nKey Unread is not one this machine's configuration holds."},
        {"another family", "<NodeSetting><Node0><NbPs0ResTmrMin>1</NbPs0ResTmrMin></Node0></NodeSetting>",
         incompatible + "\nKey NbPs0ResTmrMin is not one this machine's configuration holds."},
        {"not XML", "<XVR_Vantrel>", ""},
        {"stored indexes descend", table.arg("<HwIndex>1</HwIndex></pstate><pstate><HwIndex>0</HwIndex>")
                                       .replace("<size>1<", "<size>2<"),
         "Configuration Error: Configuration file could not be loaded. CPU 0 (cpuSettings/pstateTable[0]): the "
         "hardware indexes (HwIndex) do not ascend."},
    };
    make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath("refused.vnx");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Content that brings its own root element is written as it is, which leaves that root
        // unclosed; the other cases are wrapped in a complete root.
        out.write(c.content.startsWith("<XVR") ? c.content.toUtf8()
                                              : ("<XVR_Vantrel>" + c.content + "</XVR_Vantrel>").toUtf8());
        out.close();
        // A marker value: it must still be there after both attempts, which shows that a refused
        // file leaves the current configuration alone.
        config().child("syncmode").setValue<std::string>("Sequential");

        boxes.clear();
        fileAnswer = file;
        action("m_action_load")->trigger();
        ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
        if (c.box.isEmpty())
            EXPECT_TRUE(boxes[0].startsWith(incompatible + "\nXML Loading Error (line: ")) << boxes[0].toStdString();
        else
            EXPECT_EQ(boxes[0].toStdString(), c.box.toStdString());
        // The box from File > Open is kept, because the command line's error must repeat it word
        // for word after its own first line.
        const QString opened = boxes[0];
        EXPECT_TRUE(window->configurationFileName().isNull());

        boxes.clear();
        std::string error;
        // If no exception comes, error stays empty and the comparison below fails, so a silent
        // success is caught too.
        try {
            commandline({"-load", file});
        } catch (const CommandlineError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, ("Could not load configuration file: " + file + "\n" + opened).toStdString());
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
        EXPECT_EQ(config().child("syncmode").getValue<std::string>(), "Sequential");
    }
}

TEST_F(AppControllerTest, AFailedSaveShowsTheErrorBox)
{
    make();
    // The directory "missing" is never created, so the file cannot be opened for writing. Only the
    // beginning of the box is compared, as the system's reason follows it.
    fileAnswer = dir.filePath("missing/settings.vnx");
    action("m_action_saveAs")->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Vantrel Error: Could not save configuration to " + fileAnswer + ": "))
        << boxes[0].toStdString();
}

// File > Open of a configuration, then Save on a disk that fills before the whole file is
// written: the file stays as it was and the error box says why. So does a file with a
// second hard link, which is written in place, on both its names.
TEST_F(AppControllerTest, ASaveThatCannotWriteTheWholeFileKeepsItAndShowsTheErrorBox)
{
    make();
    fileAnswer = dir.filePath("settings.vnx");
    const QString other = dir.filePath("other.vnx");
    for (bool hardLinked : {false, true}) {
        // Both names are removed so that the second round starts with a new, unlinked file.
        QFile::remove(fileAnswer);
        QFile::remove(other);
        boxes.clear();
        action("m_action_saveAs")->trigger();
        QFile file(fileAnswer);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The first, unlimited save gives the bytes to compare with later. The size check makes
        // sure that half of it is still a real part of a file: from 4096 bytes, for example, the
        // limit would be 2048.
        const QByteArray earlier = file.readAll();
        file.close();
        ASSERT_GT(earlier.size(), 2048);
        if (hardLinked) {
            ASSERT_EQ(::link(fileAnswer.toLocal8Bit().constData(), other.toLocal8Bit().constData()), 0);
        }
        // Loading the file makes it the window's current file, so the Save below writes to it
        // without a dialog.
        action("m_action_load")->trigger();
        ASSERT_EQ(window->configurationFileName(), fileAnswer);
        ASSERT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();

        {
            // The limit lasts only for this block. It lets about half the file be written and then
            // makes the write fail, and it is gone before the checks and the next round's saves.
            FileSizeLimit full(static_cast<rlim_t>(earlier.size() / 2));
            action("m_action_save")->trigger();
        }
        EXPECT_EQ(boxes, QStringList("Vantrel Error: Could not save configuration to " + fileAnswer + ": File too large"))
            << hardLinked;
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The comparison is made inside EXPECT_TRUE, so a failure does not print two whole
        // configuration files.
        EXPECT_TRUE(file.readAll() == earlier) << hardLinked;
        file.close();
        if (hardLinked) {
            QFile second(other);
            ASSERT_TRUE(second.open(QIODevice::ReadOnly));
            EXPECT_TRUE(second.readAll() == earlier) << "the second name holds what the save cut";
        }
        // The pattern would also match a temporary file named after the target, so this shows that
        // the failed save left none behind. The hard link "other.vnx" does not match it.
        EXPECT_EQ(QDir(dir.path()).entryList({"settings.vnx*"}, QDir::Files | QDir::Hidden), QStringList("settings.vnx"))
            << hardLinked;
    }
}

TEST_F(AppControllerTest, AValidFileIsCommittedAndAnnouncedOnce)
{
    make();
    fileAnswer = dir.filePath("saved.vnx");
    config().child("syncmode").setValue<std::string>("Sequential");
    action("m_action_saveAs")->trigger();
    // The value is changed after saving, so finding "Sequential" again proves that it came from
    // the file and not from the earlier assignment.
    config().child("syncmode").setValue<std::string>("Simultaneous");

    QSignalSpy loaded(window.get(), SIGNAL(configLoaded()));
    action("m_action_load")->trigger();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(config().child("syncmode").getValue<std::string>(), "Sequential");
}

TEST_F(AppControllerTest, AboutShowsTheFullVersionAndHelpWithoutViewerWarns)
{
    make();
    action("m_action_about")->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("About XVR Vantrel: "));
    EXPECT_TRUE(boxes[0].contains(QString::fromStdString(productVersionString())));
    boxes.clear();
    action("m_action_help")->trigger();
    EXPECT_EQ(boxes, QStringList("Help Error: Could not show help file: Vantrel.chm"));
}

TEST_F(AppControllerTest, ClosingWhileIdleWaitsThenCloses)
{
    make();
    window->show();
    // The first close is refused even though nothing runs; the window closes by itself later, from
    // the event loop, which qWaitFor keeps turning.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, 10000));
}

TEST_F(AppControllerTest, ClosingDuringALoggedRunStopsItMergesTheLogsThenCloses)
{
    make();
    const QString log = dir.filePath("closing.csv");
    commandline({"-log", log, "-d", "10"});
    window->show();
    action("m_action_executeAll")->trigger();
    ASSERT_TRUE(table().runControl().isRunning());
    // Gives the threads time to log something before the close interrupts them.
    QTest::qWait(200);

    // The close is refused again, but the run has already stopped when close() returns. What the
    // window then waits for is the merge of the logs.
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(table().runControl().isRunning());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, 30000));
    EXPECT_TRUE(QFile(log).size() > 0);
    // The run keeps its logs in a directory named like the log file without its extension; a
    // successful merge removes it.
    EXPECT_FALSE(QFile::exists(dir.filePath("closing")));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(AppControllerTest, AFailedMergeOfAnUnattendedRunIsShownAndEndsWithExitCodeOne)
{
    make();
    window->show();
    // With -quit the window closes by itself after the two loops, so the test has only to wait for
    // it to disappear and then read the exit code.
    window->startWith({"vantrel", "-loop", "2", "-d", "5", "-log", dir.filePath("merged.csv"), "-quit"});
    ASSERT_TRUE(table().runControl().isRunning());
    // Without its header the run directory cannot be merged.
    ASSERT_TRUE(QFile::remove(dir.filePath("merged/header.txt")));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, 30000));
    EXPECT_EQ(window->exitCode(), 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Error Consolidating Logs: ")) << boxes[0].toStdString();
}

TEST_F(AppControllerTest, AMergeCountsAsRunningUntilItsEndIsHandled)
{
    make();
    window->show();
    // A million loops keep the run from ending by itself, so stopAll alone decides when the merge
    // starts.
    window->startWith({"vantrel", "-loop", "1000000", "-d", "5", "-log", dir.filePath("merged.csv"), "-quit"});
    ASSERT_TRUE(table().runControl().isRunning());
    ASSERT_TRUE(QFile::remove(dir.filePath("merged/header.txt")));
    action("m_action_stopAll")->trigger();
    // wait() blocks this thread without handling events, so the notice of the thread's end stays
    // in the queue. That holds the short state between the end and its handling still for the
    // check; the qWaitFor below then lets it be handled.
    table().runControl().consolidateThread().wait();
    // The thread is over but its end has not been handled: the unattended run still waits for it.
    EXPECT_TRUE(table().isConsolidating());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !table().isConsolidating(); }, 30000));
    EXPECT_EQ(window->exitCode(), 1);
}

// Tools > Reconsolidate Logs while an unattended timed run goes. A logged run's directory and
// log file are its own until its merge: the reconsolidation is refused and the run merges its
// logs when it ends. Beside an unlogged run the reconsolidation goes on, and its failure,
// before or after the run's end, is not the run's: the exit code stays 0. The picked
// directory's first log is a pipe that the test holds open for writing, so that its merge
// waits until the test feeds it.
TEST_F(AppControllerTest, ReconsolidationDuringAnUnattendedRunLeavesTheRunItsOwnMergeAndExitCode)
{
    // fedBeforeTheEnd chooses whether the pipe gets its row before or after the run is ended; box
    // is the only message expected in that case.
    struct Case {
        const char* name;
        QStringList options;
        bool fedBeforeTheEnd;
        QString box;
    };
    const QString picked = dir.filePath("picked");
    const QString refusal = "Vantrel Warning: Logs cannot be reconsolidated while a logged run goes. "
                            "Stop the run first: its own logs are merged when it stops.";
    const QString failure = "Error Consolidating Logs: Could not open core log file: " + picked + "/1.csv";
    const std::vector<Case> cases = {
        {"logged run", {"-log", dir.filePath("L.csv")}, false, refusal},
        {"unlogged run, merge ends after the run", {"-logenable", "0"}, false, failure},
        {"unlogged run, merge ends before the run", {"-logenable", "0"}, true, failure},
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir("picked"));
    ASSERT_EQ(mkfifo(QFile::encodeName(picked + "/0.csv").constData(), 0600), 0);
    QFile header(picked + "/header.txt");
    ASSERT_TRUE(header.open(QIODevice::WriteOnly));
    // The header names two core logs but 1.csv is never created, so the merge reads the pipe first
    // and then fails on the second file, at a point the test controls.
    header.write("0.csv\n1.csv\n\nWed May 20 03:40:13 1998\n");
    header.close();
    QFile tables(picked + "/pstateTables.csv");
    ASSERT_TRUE(tables.open(QIODevice::WriteOnly));
    tables.close();
    // A pipe nobody writes to is refused at once; held open (read and write, so that the
    // open never waits), it has a writer that the merge waits on.
    int pipe = -1;
    const auto holdPicked = [&] {
        pipe = ::open(QFile::encodeName(picked + "/0.csv").constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(pipe, 0);
    };
    // Writes a row; the merge reads it, whether it opened the pipe before or after, while the
    // test holds it open.
    const auto feedPicked = [&] {
        // The size without the terminating null byte is written, and the result must match it, as
        // a partial row would leave the merge waiting.
        const char rows[] = "timestamp,target,result,success\n0,1,1,P\n";
        EXPECT_EQ(::write(pipe, rows, sizeof rows - 1), static_cast<ssize_t>(sizeof rows - 1));
    };
    for (const Case& c : cases) {
        boxes.clear();
        make();
        window->show();
        window->startWith(QStringList{"vantrel", "-run", "600000", "-d", "5"} + c.options + QStringList{"-quit"});
        ASSERT_TRUE(table().runControl().isRunning()) << c.name;
        // Replaces the fixture's handler for this test: the directory dialog gets the prepared
        // directory, any other the target file.
        MessageBoxes::setFileHandler([&](const MessageBoxes::FileRequest& request) {
            return request.kind == MessageBoxes::FileDialogKind::Directory ? picked : dir.filePath("merged.csv");
        });
        // The pipe must have its writer before the merge can open it, so it is held before the
        // action is triggered.
        holdPicked();
        action("m_reconsolidateLogs")->trigger();
        // False for the logged run, whose request is refused at once; nothing is fed in that case.
        const bool reconsolidating = table().isConsolidating();
        if (reconsolidating && c.fedBeforeTheEnd) {
            feedPicked();
            EXPECT_TRUE(QTest::qWaitFor([this] { return !table().isConsolidating(); }, 30000)) << c.name;
        }
        // Ends the run by calling the slot of the duration timer directly, so the test does not
        // wait for the long time given with -run and knows exactly when the end comes.
        QMetaObject::invokeMethod(window->commandlineController(), "onTestDurationTimeout");
        if (reconsolidating && !c.fedBeforeTheEnd)
            feedPicked();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, 30000)) << c.name;
        ::close(pipe);
        EXPECT_EQ(window->exitCode(), 0) << c.name;
        EXPECT_EQ(boxes.join('\n').toStdString(), c.box.toStdString()) << c.name;
        // The logged run has merged and removed its directory, and the unlogged runs have made
        // none.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("L"))) << c.name;
        // Neither the refusal nor the failed merge may delete the picked directory, which the
        // following cases use again.
        EXPECT_TRUE(QFileInfo::exists(picked + "/0.csv")) << c.name;
    }
    // Only the first case logs, so this file is the result of its own merge and shows that the
    // refused reconsolidation did not disturb it.
    QFile log(dir.filePath("L.csv"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().startsWith("PState source: "));
}

TEST_F(AppControllerTest, AnUnattendedRunThatCannotStartClosesWithExitCodeOne)
{
    make();
    window->show();
    // A log "stale.csv" needs a directory "stale" for the run. As that already exists, the run
    // cannot create it and never starts, yet the unattended window still has to close and report.
    ASSERT_TRUE(QDir(dir.path()).mkdir("stale"));
    window->startWith({"vantrel", "-loop", "2", "-log", dir.filePath("stale.csv"), "-quit"});
    EXPECT_FALSE(table().runControl().isRunning());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, 10000));
    EXPECT_EQ(window->exitCode(), 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Error Creating Log Directory: ")) << boxes[0].toStdString();
}

// A register that cannot be written back at exit: the restore's failure ends an unattended
// run with exit code 1; a run the user closes himself ends as before, with the warnings logged.
TEST_F(AppControllerTest, AnUnattendedRunWhoseRestoreFailedEndsWithExitCodeOne)
{
    constexpr uint32_t C001_0065 = 0xC0010065u;
    for (bool unattended : {true, false}) {
        make();
        window->show();
        // The fault is set after the window is built and covers writes only, so the window starts
        // from a healthy register and the run can still begin.
        machine.machine().addFault(sim::Fault::msr(C001_0065, sim::Access::Write));
        QStringList options = {"vantrel", "-loop", "2", "-d", "5", "-logenable", "0"};
        if (unattended)
            options << "-quit";
        window->startWith(options);
        ASSERT_TRUE(table().runControl().isRunning());
        if (!unattended) {
            // Without -quit nothing closes the window, so the test waits for the two loops to end
            // and then closes it as a user would.
            ASSERT_TRUE(QTest::qWaitFor([this] { return !table().runControl().isRunning(); }, 30000));
            window->close();
        }
        EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, 30000)) << unattended;
        EXPECT_EQ(window->exitCode(), unattended ? 1 : 0) << unattended;
        // The fault is cleared and the window destroyed before the next round, which therefore
        // builds its window on a working register and never beside the old one.
        machine.machine().clearFaults();
        window.reset();
    }
}

TEST_F(AppControllerTest, DumpWritesTheTablesAndACancelWritesNothing)
{
    make();
    // The first dump is cancelled by the null answer, and no CSV file may appear in the directory.
    action("m_action_dumpPST")->trigger();
    EXPECT_EQ(fileRequests, QStringList("Dump PState Tables To"));
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.csv"}).isEmpty());

    fileAnswer = dir.filePath("tables.csv");
    action("m_action_dumpPST")->trigger();
    QFile dump(fileAnswer);
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    EXPECT_TRUE(dump.readAll().startsWith("PState source: "));

    // A file that cannot be written is reported and the window goes on.
    fileAnswer = dir.filePath("missing/tables.csv");
    action("m_action_dumpPST")->trigger();
    // The full list is compared, so this also shows that the cancelled and the successful dump
    // raised no box.
    EXPECT_EQ(boxes, QStringList("Vantrel Warning: Could not open file: " + fileAnswer + " (No such file or directory)"));
}

TEST_F(AppControllerTest, ReconsolidationMergesAKeptRunDirectoryAndCancelsChangeNothing)
{
    make();
    // A logged run whose directory is kept: logging is switched off before it stops.
    commandline({"-log", dir.filePath("kept.csv"), "-d", "5"});
    action("m_action_executeAll")->trigger();
    ASSERT_TRUE(table().runControl().isRunning());
    QTest::qWait(100);
    // Switching logging off during the run means that stopping starts no merge, which leaves a
    // complete run directory to reconsolidate.
    commandline({"-logenable", "0"});
    action("m_action_stopAll")->trigger();
    ASSERT_FALSE(table().isConsolidating());
    ASSERT_TRUE(QFileInfo::exists(dir.filePath("kept/header.txt")));

    fileAnswer = QString();
    action("m_reconsolidateLogs")->trigger();
    // Cancelling the first dialog ends the action: the second one, for the target file, is not
    // shown.
    EXPECT_EQ(fileRequests, QStringList("Select Log Directory"));
    EXPECT_FALSE(table().isConsolidating());

    QSignalSpy complete(&table(), SIGNAL(logConsolidationComplete()));
    fileRequests.clear();
    // Two dialogs now need different answers, which the single fileAnswer cannot give, so the
    // handler chooses by the kind of request.
    MessageBoxes::setFileHandler([this](const MessageBoxes::FileRequest& request) {
        fileRequests << request.caption;
        return request.kind == MessageBoxes::FileDialogKind::Directory ? dir.filePath("kept")
                                                                       : dir.filePath("merged.csv");
    });
    action("m_reconsolidateLogs")->trigger();
    EXPECT_EQ(fileRequests, QStringList({"Select Log Directory", "Save Consolidated Log To"}));
    ASSERT_TRUE(complete.wait(10000));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_TRUE(QFile(dir.filePath("merged.csv")).size() > 0);
    // As after a normal run, a successful merge removes the directory it read.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("kept")));
}

TEST_F(AppControllerTest, UnloggedRandomRunFromTheCommandLine)
{
    make();
    // The spy is connected before the command line starts the run, so the signal cannot be missed.
    // The window is not shown in this test, so quit() serves as the sign of the end.
    QSignalSpy quit(window->commandlineController(), SIGNAL(quit()));
    commandline({"-mode", "Random", "-delay", "10", "-logenable", "0", "-run", "500", "-quit"});
    ASSERT_TRUE(table().runControl().isRunning());
    for (CoreTransitioner* core : transitioner().coreTransitioners()) {
        // The mode and the delay must have reached each core's transitioner, not just the
        // configuration.
        EXPECT_NE(dynamic_cast<PStateRandomOrderer*>(core->orderer()), nullptr);
        EXPECT_EQ(core->thread().delay(), 10);
    }
    EXPECT_FALSE(transitioner().isLoggedRun());
    EXPECT_TRUE(transitioner().logFilePath().empty());
    ASSERT_TRUE(quit.wait(10000));
    EXPECT_FALSE(table().runControl().isRunning());
    EXPECT_FALSE(table().isConsolidating());
}

// A mistyped mode would silently make every synchronized run unsynchronized: each text
// must reach its own synchronizer, and only the exact words do.
TEST_F(AppControllerTest, ExecuteAllBuildsTheSynchronizerTheSyncModeNames)
{
    enum Kind { None, Simultaneous, Sequential, AllCombinations };
    struct Case {
        const char* mode;
        Kind kind;
    };
    // The lower-case "sequential" shows that the comparison is exact: it gives no synchronizer,
    // just as "Unsynchronized" does.
    const Case cases[] = {{"Simultaneous", Simultaneous},
                          {"Sequential", Sequential},
                          {"All-Combinations", AllCombinations},
                          {"Unsynchronized", None},
                          {"sequential", None}};
    make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        config().child("syncmode").setValue<std::string>(c.mode);
        transitioner().setLogFilePath("");
        table().onExecuteAll();
        ASSERT_TRUE(table().runControl().isRunning());
        PStateTransitionSynchronizer* synchronizer = transitioner().synchronizer();
        // Each of the four checks compares the expected kind with what was built, so a wrong type
        // fails twice: once for the missing one and once for the extra one. A dynamic_cast of a
        // null pointer gives null, so the same checks also serve for None.
        EXPECT_EQ(c.kind == None, synchronizer == nullptr);
        EXPECT_EQ(c.kind == Simultaneous, dynamic_cast<SimultaneousTransitionSynchronizer*>(synchronizer) != nullptr);
        EXPECT_EQ(c.kind == Sequential, dynamic_cast<SequentialTransitionSynchronizer*>(synchronizer) != nullptr);
        EXPECT_EQ(c.kind == AllCombinations, dynamic_cast<AllComboTransitionSynchronizer*>(synchronizer) != nullptr);
        // The run has to be over before the next mode is set, and onStopAll() returns only when it
        // is, as the next check requires.
        table().onStopAll();
        EXPECT_FALSE(table().runControl().isRunning());
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
}

TEST_F(AppControllerTest, SuspendPausesTheThreadsAndTheRefreshAndResumeGoesOn)
{
    make();
    commandline({"-logenable", "0", "-d", "5", "-s", "un"});
    // So many loops cannot be completed within the test, so a count that stands still can only
    // come from the pause.
    table().setMaxLoops(1000000);
    action("m_action_executeAll")->trigger();
    ASSERT_TRUE(table().runControl().isRunning());
    CoreTransitioner* first = transitioner().coreTransitioners().front();
    // Waits until the first core has finished a loop, so that the suspend meets a thread that is
    // really at work.
    ASSERT_TRUE(QTest::qWaitFor([first] { return first->thread().loopCount() > 0; }, 10000));

    table().onSuspend();
    EXPECT_FALSE(table().updateTimer().isActive());
    for (CoreTransitioner* core : transitioner().coreTransitioners())
        EXPECT_TRUE(core->thread().isPaused());
    // A thread may still finish the step it was in when paused. The count is therefore taken after
    // 200 ms and must then stay the same for another 300 ms.
    QTest::qWait(200);
    const int atSuspend = first->thread().loopCount();
    QTest::qWait(300);
    EXPECT_EQ(first->thread().loopCount(), atSuspend);

    table().onResume();
    EXPECT_TRUE(table().updateTimer().isActive());
    EXPECT_FALSE(first->thread().isPaused());
    // The count must rise above the value at suspend, which shows that the same thread goes on and
    // does not start again from zero.
    EXPECT_TRUE(QTest::qWaitFor([first, atSuspend] { return first->thread().loopCount() > atSuspend; }, 10000));
    action("m_action_stopAll")->trigger();
    EXPECT_FALSE(table().runControl().isRunning());
}

TEST_F(AppControllerTest, LoopTargetStopsTheRunOnceEveryCoreHasReachedIt)
{
    make();
    commandline({"-logenable", "0", "-d", "5"});
    QSignalSpy completed(&table(), SIGNAL(loopsCompleted()));
    // The target is set before the run starts, and the spy already listens for the signal that all
    // cores have reached it.
    table().setMaxLoops(2);
    action("m_action_executeAll")->trigger();
    ASSERT_TRUE(completed.wait(20000));
    EXPECT_EQ(completed.count(), 1);
    EXPECT_FALSE(table().runControl().isRunning());
    EXPECT_TRUE(action("m_action_executeAll")->isEnabled());
    for (CoreTransitioner* core : transitioner().coreTransitioners()) {
        // A core may go past the target while slower ones catch up, so the count is at least 2 and
        // not exactly 2.
        EXPECT_GE(core->thread().loopCount(), 2);
        EXPECT_FALSE(core->thread().isLoopCounting());
    }
}
} // namespace

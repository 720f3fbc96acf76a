// The main windows of every family, made through the family registry as the entry point makes
// them: the actions each family hides, the switches it writes, the "Set Transition Source"
// submenu, the locks during runs, and the Taly load warning and power measurement mode.

#include "highlevel/ui/mainwindow/AppController.h"

#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "app/ValueIterator.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/AppControllerBrix.h"
#include "highlevel/ui/mainwindow/AppControllerCadi.h"
#include "highlevel/ui/mainwindow/AppControllerMure.h"
#include "highlevel/ui/mainwindow/AppControllerPirk.h"
#include "highlevel/ui/mainwindow/AppControllerSorn.h"
#include "highlevel/ui/mainwindow/AppControllerTaly.h"
#include "highlevel/ui/mainwindow/AppControllerVesk.h"
#include "highlevel/ui/mainwindow/CoreController.h"
#include "highlevel/ui/mainwindow/MemoryButtons.h"
#include "highlevel/ui/mainwindow/NBButtons.h"
#include "highlevel/ui/mainwindow/PStateButton.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "lowlevel/PowerSchemeManager.h"
#include "pstates/CorePState.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "transition/CommandlineController.h"
#include "transition/CorePStateTransitionerBase.h"
#include "transition/CorePStateTransitionerVesk.h"
#include "transition/SystemTransitioner.h"

#include <QJsonObject>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace
{
// The second type of the pair is the parameter handed to the window: the register access and an
// optional power scheme manager, for which make() passes null.
typedef FamilyFactory<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>> WindowFactory;

// P-state registers are numbered upwards from this one, so hardware index n is at MSR_C001_0064 +
// n. Index 0 is here and index 4, where the power measurement mode puts its copy of P0, is at
// C001_0068.
const uint32_t MSR_C001_0064 = 0xC0010064u;
const uint32_t MSR_C001_0068 = 0xC0010068u;
// A P-state register with this bit clear describes a disabled state. Switching the power
// measurement mode on must clear this bit of C001_0064 and leave the other 63 as they were.
const uint64_t PSTATE_ENABLE = 1ull << 63;

// Each family case is checked against this whole list: a name missing from the case's hidden list
// is expected to be visible. An action added here therefore has to be considered in each
// WindowCase.
const char* const FAMILY_ACTIONS[] = {"m_action_loadMSRs",           "m_action_loadFused",
                                      "m_action_loadAutoGenerate",   "m_action_useLPMVIDs",
                                      "m_action_usePStateControl",   "m_action_restoreRegisters",
                                      "m_action_powerMeasurementMode", "m_action_displayDisabledPStates"};

// Keys whose presence is checked as well as their value. A key added here must be listed in the
// switches of each family that writes it, or the test expects it to be absent.
const char* const SWITCHES[] = {"usePStateControl", "useBoostAware", "useCOFVID",
                                "restoreRegisters", "displayDisabledPStates", "powerMeasurementMode"};

Configuration& config()
{
    return Configuration::instance();
}

bool readSwitch(const char* key)
{
    return config().child(key).getValue<bool>();
}

// Counts the entries under the key instead of reading a value, so a switch that was never stored
// can be told apart from one stored as false.
bool written(const char* key)
{
    return config().rootIterator().childSize(key) > 0;
}

// Base fixture: make() builds a simulated machine and the family window on it, and the helpers
// reach into that window. Message boxes are answered automatically and collected in boxes, so a
// test can require that none appeared.
class FamilyWindowTest : public ::testing::Test
{
protected:
    FamilyWindowTest()
    {
        // QSignalSpy can only record an argument whose type is known to the meta-type system,
        // under the name the signal signature uses. Without this the spies on pstatesLoaded could
        // not store their argument.
        qRegisterMetaType<CorePStateTable::CorePStateTableList*>("CorePStateTable::CorePStateTableList*");
        // The box is recorded first, then onBox runs while the caller still waits for its answer.
        // A test can thus look at the state at the moment of the box, before the code behind it
        // goes on.
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes << request.title + ": " + request.text;
            if (onBox)
                onBox();
            return MessageBoxes::defaultAnswer(request);
        });
    }

    ~FamilyWindowTest() override
    {
        // The window works through the machine's accessor, so it has to go first. The handler
        // captures this fixture and is removed last, so a box raised during the teardown still
        // finds it alive.
        window.reset();
        machine.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
    }

    void make(const QString& preset) { make(sim::Profile::preset(preset)); }

    // The window as the entry point makes it, through the family registry.
    void make(const sim::Profile& profile)
    {
        // One simulated machine at a time: the old one goes before the next is installed.
        window.reset();
        machine.reset();
        // The separate reset() above is needed because reset(new ...) alone would construct the
        // new machine before deleting the old one, leaving two alive for a moment.
        machine.reset(new GridTestMachine(profile));
        if (prepare)
            prepare(machine->machine());
        std::pair<SystemAccessor*, PowerSchemeManager*> param(&machine->accessor(), nullptr);
        window.reset(WindowFactory::createForSystem(machine->accessor(), param));
        // ASSERT in a helper leaves only the helper, not the calling test. After a failure here
        // the test goes on with a null window.
        ASSERT_NE(window, nullptr);
        transitioner().setLogFilePath("");
    }

    // Looks the action up by object name in the whole window. Hidden and disabled actions are
    // found too; an unknown name gives null.
    QAction* action(const char* name) const { return window->findChild<QAction*>(name); }
    // Null for a family without the submenu, which callers have to expect: Brix and Taly windows
    // have none.
    QMenu* sourceMenu() const { return window->findChild<QMenu*>("menuSetTransitionSource"); }
    SystemTransitioner& transitioner() const { return *window->tableController()->systemTransitioner(); }
    CorePStateTable::CorePStateTableList& tables() const { return *transitioner().corePStateTables(); }

    // Asks the driver itself, so a test sees whether a choice went beyond the menu and the
    // configuration. The tests expect 0 for PState Control MSR, 1 for COF VID and 2 for Boost
    // Aware; -1 means the driver is of neither type.
    int driverSource() const
    {
        CorePStateTransitioner* driver = transitioner().corePStateTransitioner();
        if (CorePStateTransitionerVesk* vesk = dynamic_cast<CorePStateTransitionerVesk*>(driver))
            return vesk->transitionSource();
        if (CorePStateTransitionerBase* base = dynamic_cast<CorePStateTransitionerBase*>(driver))
            return base->transitionSource();
        return -1;
    }

    // Reads the simulated register directly, so expectations compare with what the machine holds
    // and not with what the program's tables say.
    uint64_t msr(int cpu, uint32_t reg) const { return machine->machine().peekMsr(cpu, reg); }

    std::unique_ptr<GridTestMachine> machine;
    std::unique_ptr<AppController> window;
    QStringList boxes;
    // Optional hook called for each box. A lambda that captures a test's locals must be cleared
    // before those locals go out of scope.
    std::function<void()> onBox;
    // Runs on the new machine before the window is made.
    std::function<void(sim::Machine&)> prepare;
};

// ---------------------------------------------------------------------------------------
// What each family shows

struct WindowCase
{
    const char* preset;
    std::string windowClass;
    // Names must be spelled as in FAMILY_ACTIONS. The test walks that list and looks each name up
    // here, so a name that is not in it would never be checked.
    std::vector<std::string> hidden;
    // Switch values after construction; a switch not listed is never written.
    std::map<std::string, bool> switches;
    // The submenu's actions in order ("-" before a hidden one), empty for none.
    std::vector<std::string> sources;
};

// powerMeasurementMode is left out on purpose of the check: families with the submenu must not
// write it at all. useBoostAware agrees with the menu's checked entry and the driver source 2
// expected after construction.
const std::map<std::string, bool> SUBMENU_SWITCHES = {{"usePStateControl", false}, {"useBoostAware", true},
                                                      {"useCOFVID", false},        {"restoreRegisters", true},
                                                      {"displayDisabledPStates", false}};
// Also used by the run lock tests, which require these actions to stay hidden and disabled before
// and after a run.
const std::vector<std::string> SUBMENU_HIDES = {"m_action_loadFused", "m_action_loadAutoGenerate",
                                                "m_action_useLPMVIDs", "m_action_usePStateControl",
                                                "m_action_powerMeasurementMode"};
// The hidden COF VID entry still counts towards the size of the menu and keeps its place, so it
// must be listed with its leading dash.
const std::vector<std::string> SUBMENU_SOURCES = {"Boost Aware", "PState Control MSR", "-COF VID"};

// typeid on a reference to a polymorphic class gives the class of the object itself, here the
// family window. For example "17AppControllerBrix" has its first non-digit at position 2, and
// substr(2) leaves "AppControllerBrix".
std::string demangled(const AppController& window)
{
    std::string name = typeid(window).name();
    // Itanium names of classes in the global namespace: length then name.
    size_t digits = name.find_first_not_of("0123456789");
    return name.substr(digits);
}

TEST_F(FamilyWindowTest, EachPresetOpensItsFamilyWindowWithItsActionsSwitchesAndSources)
{
    const std::vector<WindowCase> cases = {
        {"brix",
         "AppControllerBrix",
         {"m_action_loadMSRs", "m_action_loadFused", "m_action_usePStateControl", "m_action_restoreRegisters",
          "m_action_powerMeasurementMode", "m_action_displayDisabledPStates"},
         {{"restoreRegisters", false}, {"displayDisabledPStates", false}},
         {}},
        {"taly",
         "AppControllerTaly",
         {"m_action_loadAutoGenerate", "m_action_useLPMVIDs", "m_action_usePStateControl",
          "m_action_powerMeasurementMode"},
         {{"usePStateControl", true},
          {"restoreRegisters", true},
          {"powerMeasurementMode", false},
          {"displayDisabledPStates", false}},
         {}},
        {"taly-fmax",
         "AppControllerTaly",
         {"m_action_loadMSRs", "m_action_loadFused", "m_action_loadAutoGenerate", "m_action_useLPMVIDs",
          "m_action_usePStateControl"},
         {{"usePStateControl", true},
          {"restoreRegisters", true},
          {"powerMeasurementMode", false},
          {"displayDisabledPStates", false}},
         {}},
        {"sorn", "AppControllerSorn", SUBMENU_HIDES, SUBMENU_SWITCHES, SUBMENU_SOURCES},
        {"pirk", "AppControllerPirk", SUBMENU_HIDES, SUBMENU_SWITCHES, SUBMENU_SOURCES},
        {"pirk2", "AppControllerPirk", SUBMENU_HIDES, SUBMENU_SWITCHES, SUBMENU_SOURCES},
        {"cadi", "AppControllerCadi", SUBMENU_HIDES, SUBMENU_SWITCHES, SUBMENU_SOURCES},
        {"mure", "AppControllerMure", SUBMENU_HIDES, SUBMENU_SWITCHES, SUBMENU_SOURCES},
        {"vesk",
         "AppControllerVesk",
         {"m_action_loadAutoGenerate", "m_action_useLPMVIDs", "m_action_usePStateControl",
          "m_action_powerMeasurementMode"},
         SUBMENU_SWITCHES,
         {"PState Control MSR", "Boost Aware"}},
    };
    // The cases share one process. Taly windows write powerMeasurementMode and the next family
    // must not have it, so the test relies on each make() starting without the switches of the
    // window before.
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.preset);
        make(QString::fromLatin1(c.preset));
        EXPECT_EQ(demangled(*window), c.windowClass);

        for (const char* name : FAMILY_ACTIONS) {
            SCOPED_TRACE(name);
            QAction* shown = action(name);
            ASSERT_NE(shown, nullptr);
            const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), name) != c.hidden.end();
            EXPECT_EQ(shown->isVisible(), !hidden);
            // A hidden action must be disabled as well, because hiding alone is not what this test
            // accepts. For a visible action the enabled state is not checked here.
            if (hidden) {
                EXPECT_FALSE(shown->isEnabled());
            }
        }
        for (const char* key : SWITCHES) {
            SCOPED_TRACE(key);
            const auto expected = c.switches.find(key);
            // Presence is asserted before the value is read, so a switch the family should not
            // write fails as present and is not mistaken for one that is false.
            ASSERT_EQ(written(key), expected != c.switches.end());
            if (expected != c.switches.end()) {
                EXPECT_EQ(readSwitch(key), expected->second);
            }
        }

        QMenu* sources = sourceMenu();
        // Compares existence both ways: a menu where none is listed fails just like a missing one.
        // Families without the menu skip the rest, including the driver source check at the end of
        // the loop.
        ASSERT_EQ(sources != nullptr, !c.sources.empty());
        if (!sources)
            continue;
        QMenu* tools = window->findChild<QMenu*>("menuTools");
        EXPECT_EQ(tools->actions().last(), sources->menuAction());
        EXPECT_EQ(sources->title(), "Set Transition Source");
        // The size includes hidden entries. It is an ASSERT because the loop below indexes the
        // menu by the case's positions.
        ASSERT_EQ(sources->actions().size(), static_cast<int>(c.sources.size()));
        for (size_t i = 0; i < c.sources.size(); ++i) {
            QAction* entry = sources->actions()[static_cast<int>(i)];
            // For "-COF VID" the dash marks the entry as hidden and substr(1) gives the text "COF
            // VID" to compare with.
            const bool hidden = c.sources[i][0] == '-';
            EXPECT_EQ(entry->text().toStdString(), hidden ? c.sources[i].substr(1) : c.sources[i]);
            EXPECT_EQ(entry->isVisible(), !hidden);
            // Exactly the Boost Aware entry may be checked at the start, whatever its position: it
            // is first in most submenus and second on vesk.
            EXPECT_EQ(entry->isChecked(), entry->text() == "Boost Aware");
        }
        EXPECT_EQ(driverSource(), 2);
    }
}

// ---------------------------------------------------------------------------------------
// Transition source

TEST_F(FamilyWindowTest, PStateControlMSRAndALoadedCOFVIDChoiceReachTheDriver)
{
    // vesk is not in this list because its submenu has only two entries and no COF VID, which the
    // second half of the test looks up.
    for (const char* preset : {"sorn", "pirk", "pirk2", "cadi", "mure"}) {
        SCOPED_TRACE(preset);
        make(preset);
        QAction* pstateControl = window->findChild<QAction*>("m_action_setPStateCtrlMSR");
        QAction* boostAware = window->findChild<QAction*>("m_action_setBoostAware");
        ASSERT_NE(pstateControl, nullptr);
        pstateControl->trigger();
        EXPECT_TRUE(readSwitch("usePStateControl"));
        EXPECT_FALSE(readSwitch("useBoostAware"));
        EXPECT_FALSE(readSwitch("useCOFVID"));
        EXPECT_EQ(driverSource(), 0);
        EXPECT_FALSE(boostAware->isChecked());

        // Choosing it again changes nothing.
        pstateControl->trigger();
        // Triggering a checkable action would normally toggle it. The chosen source must stay
        // checked, or the window would be left with no source selected.
        EXPECT_TRUE(pstateControl->isChecked());
        EXPECT_EQ(driverSource(), 0);

        // A file with neither switch set chooses the COF/VID control MSR, shown or not.
        config().child("usePStateControl").setValue<bool>(false);
        config().child("useBoostAware").setValue<bool>(false);
        // Emitting the signal by hand plays the end of a configuration load: the window takes over
        // what the configuration holds now. At this point useCOFVID is false too, so the choice
        // comes from the other two being false.
        emit window->configLoaded();
        QAction* cofvid = nullptr;
        for (QAction* entry : sourceMenu()->actions())
            if (entry->text() == "COF VID")
                cofvid = entry;
        ASSERT_NE(cofvid, nullptr);
        EXPECT_TRUE(cofvid->isChecked());
        EXPECT_FALSE(cofvid->isVisible());
        EXPECT_FALSE(pstateControl->isChecked());
        // The window writes its fallback choice back, so the configuration agrees with the driver
        // even though the loaded values named no source.
        EXPECT_TRUE(readSwitch("useCOFVID"));
        EXPECT_EQ(driverSource(), 1);
    }
}

TEST_F(FamilyWindowTest, BrixIgnoresALoadedConfiguration)
{
    make("brix");
    const bool restoreChecked = action("m_action_restoreRegisters")->isChecked();
    // The opposite of the current state is stored, so a window that applied the load would show a
    // change whichever state it started in.
    config().child("restoreRegisters").setValue<bool>(!restoreChecked);
    config().child("displayDisabledPStates").setValue<bool>(true);
    emit window->configLoaded();
    EXPECT_EQ(action("m_action_restoreRegisters")->isChecked(), restoreChecked);
    EXPECT_FALSE(action("m_action_displayDisabledPStates")->isChecked());
}

// A loaded file sets the Taly switches through their actions, hidden or not: the transition
// source follows usePStateControl. A window that offers no power measurement mode takes none
// from the file: the user would have no item to switch it off.
TEST_F(FamilyWindowTest, TalyTakesItsSwitchesFromALoadedFileEvenThroughHiddenActions)
{
    make("taly");
    ASSERT_FALSE(action("m_action_powerMeasurementMode")->isVisible());
    // usePStateControl is true after construction, which corresponds to driver source 0. The load
    // below turns it off and expects 1, and turning it on again must bring back 0.
    ASSERT_EQ(driverSource(), 0);
    const CorePStateTable::Source source = tables().front()->source;
    config().child("usePStateControl").setValue<bool>(false);
    config().child("powerMeasurementMode").setValue<bool>(true);
    emit window->configLoaded();
    EXPECT_FALSE(action("m_action_usePStateControl")->isChecked());
    EXPECT_EQ(driverSource(), 1);
    EXPECT_FALSE(action("m_action_powerMeasurementMode")->isChecked());
    // The configuration held true just before the signal, so false here means that the window
    // corrected the stored switch and did not merely ignore it.
    EXPECT_FALSE(readSwitch("powerMeasurementMode"));
    EXPECT_EQ(tables().front()->source, source);
    // With the mode on the last P-state would be the copy at hardware index 4. Index 3 together
    // with the unchanged source shows that the tables were not touched.
    EXPECT_EQ(tables().front()->pstates.back()->hardwareIndex(), 3);

    config().child("usePStateControl").setValue<bool>(true);
    emit window->configLoaded();
    EXPECT_EQ(driverSource(), 0);
}

// ---------------------------------------------------------------------------------------
// Runs

struct Locks
{
    // Despite the name of the struct, true means that the item is enabled and can be used, and
    // false that it is locked.
    bool sources;
    bool powerMeasurement;
    bool open;
};

class RunLockTest : public FamilyWindowTest
{
protected:
    // A family without the submenu reports false for sources, the same as a locked menu. The
    // expected values before and after a run are therefore taken from the case and not assumed to
    // be true.
    Locks locks() const
    {
        QMenu* sources = sourceMenu();
        return {sources ? sources->menuAction()->isEnabled() : false,
                action("m_action_powerMeasurementMode")->isEnabled(), action("m_action_load")->isEnabled()};
    }

    // The actions the family hid stay hidden and disabled.
    void expectHiddenStayHidden(const std::vector<std::string>& hidden) const
    {
        // The end of a run must not simply enable everything it locked. An action the family took
        // away would then become usable again, so this is checked both during and after the run.
        for (const std::string& name : hidden) {
            EXPECT_FALSE(action(name.c_str())->isVisible()) << name;
            EXPECT_FALSE(action(name.c_str())->isEnabled()) << name;
        }
    }
};

TEST_F(RunLockTest, ExecuteAllLocksTheSourceMenuPowerMeasurementAndOpenUntilStopAll)
{
    struct Case
    {
        const char* preset;
        bool hasSources;
        bool hasPowerMeasurement;
        std::vector<std::string> hidden;
    };
    // One family with a visible power measurement action, one with the source menu and one with
    // neither, so each lock is seen going off and on and each absence is seen to survive a run.
    const Case cases[] = {{"taly-fmax", false, true, {"m_action_loadFused", "m_action_useLPMVIDs"}},
                          {"sorn", true, false, SUBMENU_HIDES},
                          {"brix", false, false, {"m_action_displayDisabledPStates", "m_action_restoreRegisters"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        make(c.preset);
        Locks before = locks();
        EXPECT_EQ(before.sources, c.hasSources);
        EXPECT_EQ(before.powerMeasurement, c.hasPowerMeasurement);
        EXPECT_TRUE(before.open);

        window->tableController()->onExecuteAll();
        // Asserted so that the locks are not judged on a run that never started; the check after
        // onStopAll() does the same for the end.
        ASSERT_TRUE(window->tableController()->runControl().isRunning());
        Locks during = locks();
        EXPECT_FALSE(during.sources);
        EXPECT_FALSE(during.powerMeasurement);
        EXPECT_FALSE(during.open);
        expectHiddenStayHidden(c.hidden);

        window->tableController()->onStopAll();
        ASSERT_FALSE(window->tableController()->runControl().isRunning());
        Locks after = locks();
        EXPECT_EQ(after.sources, c.hasSources);
        EXPECT_EQ(after.powerMeasurement, c.hasPowerMeasurement);
        EXPECT_TRUE(after.open);
        expectHiddenStayHidden(c.hidden);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
    }
}

TEST_F(RunLockTest, SoloNBRunLocksTheSourceMenuAndOpenUntilItEnds)
{
    make("sorn");
    NBButtons* column = window->findChild<NBButtons*>();
    ASSERT_NE(column, nullptr);
    // Checking the run button starts the NB run of this column alone. The count of solo runs
    // confirms it, since the table's run control covers the core runs.
    column->runButton()->setChecked(true);
    ASSERT_EQ(window->soloNBRuns(), 1);
    EXPECT_FALSE(locks().sources);
    EXPECT_FALSE(locks().open);
    expectHiddenStayHidden(SUBMENU_HIDES);

    column->onstopNB();
    ASSERT_EQ(window->soloNBRuns(), 0);
    EXPECT_TRUE(locks().sources);
    EXPECT_TRUE(locks().open);
    expectHiddenStayHidden(SUBMENU_HIDES);
}

// One lock for the whole window while anything runs: a solo NB run greys what a core run
// greys, every family window ignores a load as the table does, and every gear is grey.
TEST_F(RunLockTest, ASoloNBRunLocksTheTableActions)
{
    make("sorn");
    NBButtons* column = window->findChild<NBButtons*>();
    ASSERT_NE(column, nullptr);
    // The menu action is the entry that opens the submenu, so disabling it blocks all the load
    // choices below it at once.
    QAction* loadFrom = window->findChild<QMenu*>("menuLoad_PStates_From")->menuAction();
    QAction* displayDisabled = action("m_action_displayDisabledPStates");
    column->runButton()->setChecked(true);
    ASSERT_EQ(window->soloNBRuns(), 1);
    EXPECT_FALSE(loadFrom->isEnabled());
    EXPECT_FALSE(displayDisabled->isEnabled());
    column->onstopNB();
    EXPECT_TRUE(loadFrom->isEnabled());
    EXPECT_TRUE(displayDisabled->isEnabled());
}

TEST_F(RunLockTest, FamilyWindowsApplyNoLoadWhileRunsGo)
{
    for (const char* preset : {"vesk", "taly", "sorn", "cadi"}) {
        SCOPED_TRACE(preset);
        make(preset);
        QAction* restore = action("m_action_restoreRegisters");
        // The stored switch is set to the opposite of this value during the run. Had the load been
        // applied, the action would have flipped.
        const bool before = restore->isChecked();
        window->tableController()->onExecuteAll();
        ASSERT_TRUE(window->tableController()->runControl().isRunning());
        config().child("restoreRegisters").setValue<bool>(!before);
        emit window->configLoaded();
        EXPECT_EQ(before, restore->isChecked());
        // The run is stopped before the next make() destroys the window and its machine.
        window->tableController()->onStopAll();
    }
}

TEST_F(RunLockTest, MureMemoryGearIsGreyWhileRunsGo)
{
    make("mure");
    MemoryButtons* memory = window->findChild<MemoryButtons*>();
    ASSERT_NE(memory, nullptr);
    EXPECT_TRUE(memory->configButton()->isEnabled());
    window->tableController()->onExecuteAll();
    ASSERT_TRUE(window->tableController()->runControl().isRunning());
    EXPECT_FALSE(memory->configButton()->isEnabled());
    window->tableController()->onStopAll();
    EXPECT_TRUE(memory->configButton()->isEnabled());
}

// ---------------------------------------------------------------------------------------
// Taly

TEST_F(FamilyWindowTest, TalyWarnsOfTheFMaxWorkaroundBeforeLoadingFromMSRsOrFusedRegisters)
{
    struct Case
    {
        const char* preset;
        bool fused;
        bool warns;
        CorePStateTable::Source source;
    };
    // The warning depends on the machine and not on the source: taly-fmax warns for both kinds of
    // load and plain taly for neither.
    const Case cases[] = {{"taly-fmax", false, true, CorePStateTable::Msr},
                          {"taly-fmax", true, true, CorePStateTable::Fused},
                          {"taly", false, false, CorePStateTable::Msr},
                          {"taly", true, false, CorePStateTable::Fused}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + (c.fused ? " fused" : " msr"));
        make(c.preset);
        // Anything shown while the window was made is dropped, so exactly one box below means one
        // warning for this load.
        boxes.clear();
        QSignalSpy loaded(window->tableController()->configController(),
                          SIGNAL(pstatesLoaded(CorePStateTable::CorePStateTableList*)));
        // Starts at -1 to tell "no box appeared" from "a box appeared before any load", which
        // gives 0.
        int loadsAtTheBox = -1;
        onBox = [&] { loadsAtTheBox = loaded.count(); };
        // The load methods are called directly because taly-fmax hides and disables the two
        // actions, and a disabled action does not respond to trigger().
        AppControllerTaly* taly = dynamic_cast<AppControllerTaly*>(window.get());
        ASSERT_NE(taly, nullptr);
        if (c.fused)
            taly->onLoadFused();
        else
            taly->onLoadMSRs();
        // The hook holds references to loaded and loadsAtTheBox, which end with this iteration,
        // while the next make() could raise a box.
        onBox = nullptr;
        if (c.warns) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0], "Vantrel: Taly B1b FMax workaround is present. PStates will be in an invalid order.");
            EXPECT_EQ(loadsAtTheBox, 0);
        } else {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
        }
        // The load goes ahead after the warning: the default answer only acknowledges the box and
        // does not cancel.
        EXPECT_EQ(loaded.count(), 1);
        EXPECT_EQ(tables().front()->source, c.source);
    }
}

// Opens the taly-fmax window, where the mode is offered, and keeps the registers and P0
// frequencies from before the mode is used, for comparison afterwards.
class PowerMeasurementTest : public FamilyWindowTest
{
protected:
    void SetUp() override { start(); }

    // Kept apart from SetUp() so that a test can set prepare and start again on a fresh machine.
    // For the same reason the vectors are emptied first.
    void start()
    {
        make("taly-fmax");
        before0064.clear();
        before0068.clear();
        p0Frequencies.clear();
        cpus = static_cast<int>(tables().size());
        ASSERT_GT(cpus, 0);
        for (int cpu = 0; cpu < cpus; ++cpu) {
            before0064.push_back(msr(cpu, MSR_C001_0064));
            before0068.push_back(msr(cpu, MSR_C001_0068));
        }
        for (const CorePStateTable* table : tables())
            for (const CorePState* pstate : table->pstates)
                if (pstate->hardwareIndex() == 0)
                    p0Frequencies.push_back(pstate->frequency());
        // One P-state with hardware index 0 is expected per CPU, so that p0Frequencies can be
        // indexed by CPU like the tables.
        ASSERT_EQ(static_cast<int>(p0Frequencies.size()), cpus);
    }

    QAction* mode() const { return action("m_action_powerMeasurementMode"); }
    // C001_0064..6B of every CPU, then D18F3xDC[10:8] of every node.
    std::vector<uint64_t> registers() const
    {
        // Eight values per CPU are followed by one per node, so two snapshots of the same machine
        // compare position by position. From a node register of 0x400 the shift and mask keep 4.
        std::vector<uint64_t> values;
        const sim::Machine& m = machine->machine();
        for (int cpu = 0; cpu < m.cpuCount(); ++cpu)
            for (uint32_t n = 0; n < 8; ++n)
                values.push_back(m.peekMsr(cpu, MSR_C001_0064 + n));
        for (int node = 0; node < m.nodeCount(); ++node)
            values.push_back((m.peekNode(node, 3, 0xDC) >> 8) & 7u);
        return values;
    }

    int cpus = 0;
    std::vector<uint64_t> before0064;
    std::vector<uint64_t> before0068;
    std::vector<uint32_t> p0Frequencies;
};

TEST_F(PowerMeasurementTest, OnMovesP0ToHardwareIndex4AndOffRestoresTheRegistersAndThePssTables)
{
    QSignalSpy rebuilt(window->tableController()->configController(),
                       SIGNAL(pstatesLoaded(CorePStateTable::CorePStateTableList*)));
    mode()->setChecked(true);
    EXPECT_TRUE(readSwitch("powerMeasurementMode"));
    // The change of the mode must rebuild the tables once, not once for each CPU.
    EXPECT_EQ(rebuilt.count(), 1);
    for (int i = 0; i < cpus; ++i) {
        SCOPED_TRACE(i);
        const CorePStateTable* table = tables()[static_cast<size_t>(i)];
        EXPECT_EQ(table->source, CorePStateTable::Custom);
        for (const CorePState* pstate : table->pstates)
            EXPECT_NE(pstate->hardwareIndex(), 0);
        // The copy comes last because index 4 follows the remaining states. It must run at the old
        // P0 frequency, which shows that the contents moved and not just the number.
        const CorePState* moved = table->pstates.back();
        EXPECT_EQ(moved->hardwareIndex(), 4);
        EXPECT_TRUE(moved->isEnabled());
        EXPECT_EQ(moved->frequency(), p0Frequencies[static_cast<size_t>(i)]);
        EXPECT_EQ(msr(i, MSR_C001_0064), before0064[static_cast<size_t>(i)] & ~PSTATE_ENABLE);
    }

    mode()->setChecked(false);
    EXPECT_FALSE(readSwitch("powerMeasurementMode"));
    for (int i = 0; i < cpus; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(msr(i, MSR_C001_0064), before0064[static_cast<size_t>(i)]);
        EXPECT_EQ(msr(i, MSR_C001_0068), before0068[static_cast<size_t>(i)]);
        // The mode marked the tables as Custom, so Pss here shows that they were loaded again from
        // their former source and not edited back.
        EXPECT_EQ(tables()[static_cast<size_t>(i)]->source, CorePStateTable::Pss);
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
}

// A core left in the P4 copy goes back to P0 when the mode goes off, so that its grid column
// shows a current state again.
TEST_F(PowerMeasurementTest, OffMovesACoreLeftInTheP4CopyBackToP0)
{
    const uint32_t MSR_C001_0063 = 0xC0010063u;
    mode()->setChecked(true);
    PStateTableController& table = *window->tableController();
    ASSERT_FALSE(table.coreControllers().empty());
    // The copy is found by its hardware index and not by its position in the column.
    PStateButton* copy = nullptr;
    for (PStateButton* button : table.coreControllers().front()->buttons())
        if (button->pstate()->hardwareIndex() == 4)
            copy = button;
    ASSERT_NE(copy, nullptr);
    copy->click();
    // The low three bits of C001_0063 hold the P-state the CPU runs. The value 4 proves that the
    // core really sits in the copy before the mode goes off.
    ASSERT_EQ(msr(0, MSR_C001_0063) & 7u, 4u);

    mode()->setChecked(false);
    EXPECT_EQ(msr(0, MSR_C001_0063) & 7u, 0u);
    // The column is fetched again and its buttons listed anew, because the tables were reloaded in
    // between. The button pointer from before is not used any more.
    CoreController* core = table.coreControllers().front();
    core->update();
    const QList<PStateButton*>& buttons = core->buttons();
    // Green marks the current state. Without the move back to P0 no button with index 0 would be
    // green.
    EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(), [](const PStateButton* button) {
        return button->pstate()->hardwareIndex() == 0 && button->color() == QColor(Qt::green);
    }));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
}

// C001_0068 of CPU 0 cannot be read, neither at start-up (so the register backup that the
// reload from pss restores leaves it alone) nor when the mode goes on: switching off must not
// write it either.
TEST_F(PowerMeasurementTest, ARegisterThatCouldNotBeReadIsNotWrittenBack)
{
    prepare = [](sim::Machine& simulated) {
        simulated.addFault(sim::Fault::msr(MSR_C001_0068, sim::Access::Read, 0));
    };
    // SetUp() has already made a window on a machine without the fault, so the start is repeated
    // to have the register unreadable while the new window is constructed.
    start();
    mode()->setChecked(true);
    // From here the register can be read and written again. If it keeps the changed value, that is
    // because the program did not write it and not because the access failed.
    machine->machine().clearFaults();

    // Flipping one bit gives a value certain to differ from the original, so a write-back of the
    // original would be noticed.
    const uint64_t changed = before0068[0] ^ 0x1u;
    machine->machine().pokeMsr(0, MSR_C001_0068, changed);
    mode()->setChecked(false);
    EXPECT_EQ(msr(0, MSR_C001_0068), changed);
    // C001_0064 of the same CPU was readable and must be restored: the failed read excludes one
    // register, not the whole CPU.
    EXPECT_EQ(msr(0, MSR_C001_0064), before0064[0]);
    if (cpus > 1) {
        EXPECT_EQ(msr(1, MSR_C001_0068), before0068[1]);
    }
}

TEST_F(PowerMeasurementTest, ALoadedFileSwitchesTheModeOnAndDisplayDisabledThenReloadsNothing)
{
    config().child("powerMeasurementMode").setValue<bool>(true);
    emit window->configLoaded();
    EXPECT_TRUE(mode()->isChecked());
    EXPECT_EQ(tables().front()->source, CorePStateTable::Custom);

    // The spy is created after the mode is on, so the rebuild caused by the mode itself is not
    // counted.
    QSignalSpy reloaded(window->tableController()->configController(),
                        SIGNAL(pstatesLoaded(CorePStateTable::CorePStateTableList*)));
    action("m_action_displayDisabledPStates")->toggle();
    EXPECT_TRUE(readSwitch("displayDisabledPStates"));
    EXPECT_EQ(reloaded.count(), 0);
    EXPECT_EQ(tables().front()->source, CorePStateTable::Custom);
}
} // namespace

// ---------------------------------------------------------------------------------------
// Display Disabled PStates

namespace
{
// The cadi machine with a disabled P-state register of its own clock: 1000 MHz at 1.00 V.
sim::Profile cadiWithADisabledPState()
{
    // Everything but this one register comes from the cadi preset. The register's top hexadecimal
    // digit is 0, so bit 63 is clear and the state counts as disabled.
    QJsonObject document{
        {"base", "cadi"},
        {"name", "cadi-disabled-p7"},
        {"msrs", QJsonObject{{"C001006B", "0000015A00005844"}}},
    };
    QString error;
    sim::Profile profile = sim::Profile::fromJson(document, &error);
    // Throwing fails the calling test at once with the parser's message, instead of letting it go
    // on with an invalid machine.
    if (!profile.isValid())
        throw std::runtime_error("bad test profile: " + error.toStdString());
    return profile;
}

// Has to match the clock of the register above and differ from those of the enabled states.
// Otherwise buttonsAt() would find buttons even while disabled states are not shown.
const uint32_t DISABLED_MHZ = 1000;

// The search covers the whole window, so a state that each CPU has is returned once per column.
std::vector<PStateButton*> buttonsAt(const AppController& window, uint32_t mhz)
{
    std::vector<PStateButton*> found;
    for (PStateButton* button : window.findChildren<PStateButton*>())
        if (button->pstate()->frequency() == mhz)
            found.push_back(button);
    return found;
}

TEST_F(FamilyWindowTest, DisplayDisabledPStatesReloadsMsrTablesAndShowsTheDisabledState)
{
    make(cadiWithADisabledPState());
    ASSERT_EQ(tables().front()->source, CorePStateTable::Msr);
    EXPECT_TRUE(buttonsAt(*window, DISABLED_MHZ).empty());

    QSignalSpy reloaded(window->tableController()->configController(),
                        SIGNAL(pstatesLoaded(CorePStateTable::CorePStateTableList*)));
    action("m_action_displayDisabledPStates")->toggle();
    EXPECT_TRUE(readSwitch("displayDisabledPStates"));
    EXPECT_EQ(reloaded.count(), 1);
    EXPECT_EQ(tables().front()->source, CorePStateTable::Msr);
    const std::vector<PStateButton*> shown = buttonsAt(*window, DISABLED_MHZ);
    // One button per CPU is required, and asserted because an empty list would let the loop below
    // pass without checking anything.
    ASSERT_EQ(static_cast<int>(shown.size()), machine->machine().cpuCount());
    for (PStateButton* button : shown) {
        EXPECT_FALSE(button->pstate()->isEnabled());
        EXPECT_EQ(button->color(), QColor(Qt::gray));
    }

    action("m_action_displayDisabledPStates")->toggle();
    // The second toggle reloads too, giving two in total, and the disabled state disappears from
    // each column again.
    EXPECT_EQ(reloaded.count(), 2);
    EXPECT_TRUE(buttonsAt(*window, DISABLED_MHZ).empty());
}

TEST_F(FamilyWindowTest, DisplayDisabledPStatesOnCustomTablesOnlyStoresTheSwitch)
{
    make(cadiWithADisabledPState());
    // The source is set by hand to imitate edited tables. A reload from the registers would
    // discard such edits, so the toggle may only store the switch.
    for (CorePStateTable* table : tables())
        table->source = CorePStateTable::Custom;
    QSignalSpy reloaded(window->tableController()->configController(),
                        SIGNAL(pstatesLoaded(CorePStateTable::CorePStateTableList*)));
    action("m_action_displayDisabledPStates")->toggle();
    EXPECT_TRUE(readSwitch("displayDisabledPStates"));
    EXPECT_EQ(reloaded.count(), 0);
    EXPECT_TRUE(buttonsAt(*window, DISABLED_MHZ).empty());
}
} // namespace

// ---------------------------------------------------------------------------------------
// Configuration loads and the P-state tables

namespace
{
// What a table holds, row by row.
std::vector<std::vector<int>> contents(const CorePStateTable::CorePStateTableList& tables)
{
    // The values are copied out of the P-states, so the snapshot stays valid when a load replaces
    // the tables. An enabled state is stored as 1 and a disabled one as 0.
    std::vector<std::vector<int>> rows;
    for (const CorePStateTable* table : tables)
        for (const CorePState* pstate : table->pstates)
            rows.push_back({pstate->hardwareIndex(), pstate->isEnabled(), pstate->fid(), pstate->did(), pstate->vid()});
    return rows;
}

// Options that only change settings (-log, -mode, -sync, -delay, -logenable) end in a
// configuration load that must leave the tables alone.
TEST_F(FamilyWindowTest, SettingsOnlyConfigurationChangeKeepsTheTables)
{
    for (const char* preset : {"vesk-acpi", "taly-fmax", "cadi"}) {
        SCOPED_TRACE(preset);
        make(preset);
        const CorePStateTable::Source source = tables().front()->source;
        const auto before = contents(tables());
        // The change has nothing to do with P-states. Both source and contents are compared,
        // because a reload from the same source could still alter the rows.
        config().child("syncdelay").setValue<int>(123);
        emit window->configLoaded();
        EXPECT_EQ(tables().front()->source, source);
        EXPECT_EQ(contents(tables()), before);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
    }
}

// A start with an option that changes the configuration leaves PstateMaxVal as the machine had it.
TEST_F(FamilyWindowTest, AStartWithAnOptionKeepsPStateMaxVal)
{
    for (const char* preset : {"sorn", "pirk2", "vesk-gfx"}) {
        for (const QStringList& options : {QStringList{"-delay", "100"}, QStringList{"-logenable", "1"}}) {
            SCOPED_TRACE(std::string(preset) + " " + options.join(" ").toStdString());
            // The field has three bits and cannot hold 8, so the comparison fails if prepare did
            // not run.
            unsigned before = 8;
            // The value is taken before the window is made, so a change made by its construction
            // is caught as well as one made by the option.
            prepare = [&before](sim::Machine& m) { before = (m.peekNode(0, 3, 0xDC) >> 8) & 7; };
            make(preset);
            window->commandlineController()->parseAndRun(QStringList{"vantrel"} + options);
            EXPECT_EQ((machine->machine().peekNode(0, 3, 0xDC) >> 8) & 7, before);
        }
    }
    // The lambda refers to a variable of the loop body that no longer exists, so it must not run
    // again.
    prepare = nullptr;
}

TEST_F(FamilyWindowTest, LoadKeepsTheSourceTheFileNames)
{
    // names tells whether the load is expected to switch to the given source. When it is false,
    // source is not consulted and the tables must keep the one they started with, as on taly-fmax
    // even for "msr".
    struct Case { const char* preset; const char* word; bool names; CorePStateTable::Source source; };
    for (const Case& c : {Case{"vesk-acpi", "msr", true, CorePStateTable::Msr},
                          Case{"vesk-acpi", "auto", false, CorePStateTable::Auto},
                          Case{"vesk-acpi", "bogus", false, CorePStateTable::Auto},
                          Case{"taly-fmax", "msr", false, CorePStateTable::Auto},
                          Case{"taly-fmax", "bogus", false, CorePStateTable::Auto},
                          Case{"cadi", "fused", true, CorePStateTable::Fused},
                          Case{"cadi", "auto", false, CorePStateTable::Auto}}) {
        SCOPED_TRACE(std::string(c.preset) + " " + c.word);
        make(c.preset);
        const CorePStateTable::Source started = tables().front()->source;
        // Only the first table's entry is written, and the first table is the one checked after
        // the load.
        config().child("cpuSettings").child("pstateTable").index(0).child("source").setValue<std::string>(c.word);
        emit window->configLoaded();
        EXPECT_EQ(tables().front()->source, c.names ? c.source : started);
    }
    // Back from the registers, a file naming the ACPI tables brings them back.
    make("vesk-acpi");
    const CorePStateTable::Source started = tables().front()->source;
    // The tables are moved away from Pss first, since otherwise a load that did nothing would pass
    // as well.
    window->tableController()->loadPStates(CorePStateTable::Msr);
    config().child("cpuSettings").child("pstateTable").index(0).child("source").setValue<std::string>("pss");
    emit window->configLoaded();
    EXPECT_EQ(started, CorePStateTable::Pss);
    EXPECT_EQ(tables().front()->source, CorePStateTable::Pss);
}

// A configuration saved with the mode on holds the tables it shows; reopened, they come back.
TEST_F(PowerMeasurementTest, ConfigurationSavedInTheModeBringsItsTablesBack)
{
    mode()->setChecked(true);
    // Taken with the mode already on, so it includes the copy at index 4. A load that fell back to
    // the registers or the ACPI tables would give other rows.
    const auto shown = contents(tables());
    emit window->configLoaded();
    EXPECT_EQ(contents(tables()), shown);
    EXPECT_EQ(tables().front()->source, CorePStateTable::Custom);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
}

TEST_F(PowerMeasurementTest, OffReloadsTheSourceTheTablesHadBefore)
{
    // Replaces the window from SetUp(), but cpus and the saved vectors still describe taly-fmax,
    // so this test uses only its own snapshot.
    make("taly");
    const CorePStateTable::Source started = tables().front()->source;
    ASSERT_EQ(started, CorePStateTable::Msr);
    const auto before = contents(tables());
    // The action is hidden and disabled on this preset, but setChecked() still works on a disabled
    // action, so the mode can be driven here.
    mode()->setChecked(true);
    mode()->setChecked(false);
    EXPECT_EQ(tables().front()->source, CorePStateTable::Msr);
    EXPECT_EQ(contents(tables()), before);
}

// On and off again, the mode leaves the P-state registers and PstateMaxVal as it found them.
TEST_F(PowerMeasurementTest, OnAndOffLeaveTheRegistersAndPStateMaxValAsTheyWere)
{
    for (const char* preset : {"taly", "taly-fmax"}) {
        SCOPED_TRACE(preset);
        make(preset);
        const std::vector<uint64_t> before = registers();
        mode()->setChecked(true);
        // Confirms that the mode took effect. Without it the comparison after switching off would
        // also pass if nothing had ever changed.
        ASSERT_EQ(tables().front()->pstates.back()->hardwareIndex(), 4);
        mode()->setChecked(false);
        EXPECT_EQ(registers(), before);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
    }
}

TEST_F(PowerMeasurementTest, ACPUWhoseP0CouldNotBeSavedKeepsIt)
{
    // The fault is added after start(), so reading at start-up succeeded and only the save made by
    // the mode fails.
    machine->machine().addFault(sim::Fault::msr(MSR_C001_0064, sim::Access::Read, 0));
    mode()->setChecked(true);
    machine->machine().clearFaults();
    // Without a saved value P0 could not be put back later, so this CPU must be left out: its
    // register keeps the enable bit and its table still begins with hardware index 0.
    EXPECT_EQ(msr(0, MSR_C001_0064), before0064[0]);
    EXPECT_EQ(tables().front()->pstates.front()->hardwareIndex(), 0);
    EXPECT_TRUE(tables().front()->pstates.front()->isEnabled());
    // The failure concerns CPU 0 alone. The mode still has to disable P0 on the next CPU.
    if (cpus > 1) {
        EXPECT_EQ(msr(1, MSR_C001_0064), before0064[1] & ~PSTATE_ENABLE);
    }
}
} // namespace

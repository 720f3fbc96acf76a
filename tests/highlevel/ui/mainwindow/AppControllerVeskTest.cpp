/*
 * Checks that the Vesk main window keeps its menu, the configuration keys and the core P-state
 * driver in agreement. The fixture builds a simulated machine, lets the family registry create the
 * window for it, and answers message boxes with their defaults. The tests then trigger actions or
 * emit the controllers' signals by hand and read the result back from the actions, from the shared
 * Configuration and from the driver's transition source. Window and machine are tied together: the
 * window works on the machine's accessor, so the machine has to outlive it.
 */
#include "highlevel/ui/mainwindow/AppControllerVesk.h"

#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "lowlevel/PowerSchemeManager.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "transition/CorePStateTransitionerVesk.h"
#include "transition/SystemTransitioner.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace
{
Configuration& config()
{
    return Configuration::instance();
}

bool readSwitch(const char* key)
{
    return config().child(key).getValue<bool>();
}

// The default machine with its processors reporting model 8 (revision index 3): a Vesk
// without boosted states.
sim::Profile veskWithoutBoost()
{
    // Bits 4 to 7 of the first CPUID word hold the model: 00100F80 gives 8.
    QJsonObject document{
        {"base", "vesk"},
        {"name", "vesk-model8"},
        {"cpuid", QJsonObject{{"00000001", QJsonArray{"00100F80", "00040800", "00802009", "178BFBFF"}}}},
    };
    QString error;
    sim::Profile profile = sim::Profile::fromJson(document, &error);
    // ASSERT macros need a function that returns void, so a bad profile is reported by an
    // exception, which gtest turns into a failure of the calling test.
    if (!profile.isValid())
        throw std::runtime_error("bad test profile: " + error.toStdString());
    return profile;
}

class AppControllerVeskTest : public ::testing::Test
{
protected:
    AppControllerVeskTest()
    {
        // Installed before any window exists, so a message box raised while one is built gets an
        // answer without waiting for a user.
        MessageBoxes::setHandler([](const MessageBoxes::Request& request) { return MessageBoxes::defaultAnswer(request); });
    }

    ~AppControllerVeskTest() override
    {
        // The window goes first because it was built on the machine's accessor. The handler is
        // cleared last, so it still answers boxes raised during the teardown.
        window.reset();
        machine.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
    }

    // The window as the entry point makes it, through the family registry.
    void make(const sim::Profile& profile = sim::Profile::preset("vesk"))
    {
        // Meant for one call per test: a second call would destroy the old machine while the
        // window built on it is still alive.
        machine.reset(new GridTestMachine(profile));
        std::pair<SystemAccessor*, PowerSchemeManager*> param(&machine->accessor(), nullptr);
        AppController* made =
            FamilyFactory<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>>::createForSystem(
                machine->accessor(), param);
        // The registry returns the base type. If it picked another family's controller, the cast
        // gives null and the assertion below fails.
        window.reset(dynamic_cast<AppControllerVesk*>(made));
        ASSERT_NE(window, nullptr);
    }

    // Reads the source from the driver itself, so a test sees whether a menu choice got through.
    // Gives -1 if the driver is not the Vesk one; the tests below expect 0 for PState Control MSR
    // and 2 for Boost Aware.
    int driverSource() const
    {
        CorePStateTransitioner* driver = window->tableController()->systemTransitioner()->corePStateTransitioner();
        CorePStateTransitionerVesk* vesk = dynamic_cast<CorePStateTransitionerVesk*>(driver);
        return vesk ? vesk->transitionSource() : -1;
    }

    std::unique_ptr<GridTestMachine> machine;
    std::unique_ptr<AppControllerVesk> window;
};

TEST_F(AppControllerVeskTest, BoostCapableProcessorGetsTheSourceMenuWithBoostAwareChosen)
{
    make();
    QMenu* tools = window->findChild<QMenu*>("menuTools");
    ASSERT_NE(tools, nullptr);
    QMenu* sources = window->transitionSourceMenu();
    ASSERT_NE(sources, nullptr);
    EXPECT_EQ(tools->actions().last(), sources->menuAction());
    EXPECT_EQ(sources->objectName(), "menuSetTransitionSource");
    EXPECT_EQ(sources->title(), "Set Transition Source");
    ASSERT_EQ(sources->actions().size(), 2);
    EXPECT_EQ(sources->actions()[0]->text(), "PState Control MSR");
    EXPECT_EQ(sources->actions()[1]->text(), "Boost Aware");
    EXPECT_TRUE(window->boostAwareAction()->isChecked());
    EXPECT_FALSE(window->pstateCtrlMSRAction()->isChecked());
    // Of the three source keys exactly one is set. useCOFVID has no entry in this menu, yet must
    // stay false.
    EXPECT_FALSE(readSwitch("usePStateControl"));
    EXPECT_TRUE(readSwitch("useBoostAware"));
    EXPECT_FALSE(readSwitch("useCOFVID"));
    EXPECT_EQ(driverSource(), 2);
}

TEST_F(AppControllerVeskTest, ChoosingPStateControlMSRSwitchesKeysAndDriver)
{
    make();
    window->pstateCtrlMSRAction()->trigger();
    EXPECT_TRUE(readSwitch("usePStateControl"));
    EXPECT_FALSE(readSwitch("useBoostAware"));
    EXPECT_FALSE(readSwitch("useCOFVID"));
    EXPECT_EQ(driverSource(), 0);
    EXPECT_FALSE(window->boostAwareAction()->isChecked());
    // Choosing it again changes nothing.
    window->pstateCtrlMSRAction()->trigger();
    // Triggering an ordinary checkable action twice would clear it; a source choice has to stay
    // checked.
    EXPECT_TRUE(window->pstateCtrlMSRAction()->isChecked());
    EXPECT_EQ(driverSource(), 0);
}

TEST_F(AppControllerVeskTest, TheSourceCannotChangeUnderRunningCores)
{
    make();
    // The signals are emitted by hand, so no core really runs and only the window's reaction to
    // them is tested.
    emit window->tableController()->coresStarted(1);
    EXPECT_FALSE(window->transitionSourceMenu()->isEnabled());
    emit window->tableController()->coresStopped(1);
    EXPECT_TRUE(window->transitionSourceMenu()->isEnabled());
    // A solo NB run locks it as well.
    emit window->tableController()->NBSoloStarted();
    EXPECT_FALSE(window->transitionSourceMenu()->isEnabled());
    emit window->tableController()->NBSoloStopped();
    EXPECT_TRUE(window->transitionSourceMenu()->isEnabled());
}

TEST_F(AppControllerVeskTest, ProcessorWithoutBoostHasNoSourceMenu)
{
    make(veskWithoutBoost());
    EXPECT_EQ(window->transitionSourceMenu(), nullptr);
    // The search by object name also rules out a menu that was created but not returned by the
    // accessor.
    EXPECT_EQ(window->findChild<QMenu*>("menuSetTransitionSource"), nullptr);
    EXPECT_TRUE(readSwitch("usePStateControl"));
    EXPECT_FALSE(readSwitch("useBoostAware"));
}

TEST_F(AppControllerVeskTest, SwitchesFollowTheirActionsAndALoadedConfiguration)
{
    make();
    QAction* restore = window->findChild<QAction*>("m_action_restoreRegisters");
    EXPECT_TRUE(readSwitch("restoreRegisters"));
    EXPECT_FALSE(readSwitch("displayDisabledPStates"));
    restore->toggle();
    EXPECT_FALSE(readSwitch("restoreRegisters"));

    // Each value is the opposite of the current state: restoreRegisters was just switched off and
    // Boost Aware is active. The checks after configLoaded therefore hold only if the window takes
    // the values over into its actions and the driver.
    config().child("restoreRegisters").setValue<bool>(true);
    config().child("usePStateControl").setValue<bool>(true);
    config().child("useBoostAware").setValue<bool>(false);
    emit window->configLoaded();
    EXPECT_TRUE(restore->isChecked());
    EXPECT_TRUE(window->pstateCtrlMSRAction()->isChecked());
    EXPECT_EQ(driverSource(), 0);
}

TEST_F(AppControllerVeskTest, DisplayDisabledPStatesReloadsTheTablesFromTheirSource)
{
    make();
    SystemTransitioner* transitioner = window->tableController()->systemTransitioner();
    // Copied by value, since the reload may replace the table it was read from; the last check
    // fetches the front table anew.
    const CorePStateTable::Source before = transitioner->corePStateTables()->front()->source;
    // A reload hands the new tables to the settings pages.
    QSignalSpy reloaded(window->tableController()->configController(),
                        SIGNAL(pstatesLoaded(CorePStateTable::CorePStateTableList*)));
    window->findChild<QAction*>("m_action_displayDisabledPStates")->toggle();
    EXPECT_TRUE(readSwitch("displayDisabledPStates"));
    // One toggle must cause exactly one reload.
    EXPECT_EQ(reloaded.count(), 1);
    EXPECT_EQ(transitioner->corePStateTables()->front()->source, before);
}
} // namespace

// The Sorn and Pirk boost pages in the settings dialog on the simulated machine: the node page
// over D18F4x15C and D18F4x110 of node 0 with the model's boost mode, the per-CPU page with its
// hidden force bits, and what the lock and the mode tell the per-CPU page and the main window.

#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "features/BoostSettingsConfig.h"
#include "features/CPUBoostSettingsParams.h"
#include "features/CPUBoostSettingsSornPirk.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/CPUTreeSelector.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "highlevel/ui/settings/NodeBoostConfigControllerSornPirk.h"
#include "highlevel/ui/settings/PerCPUBoostConfigControllerSornPirk.h"
#include "highlevel/ui/settings/PerCPUBoostEditorSornPirk.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTable.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "tests/highlevel/ui/sysinfo/UiTestMachine.h"
#include "tests/support/ConnectWarningFilter.h"
#include "transition/CoreTransitioner.h"
#include "transition/SystemTransitioner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint16_t D18F4x110 = 0x110;
constexpr uint16_t D18F4x15C = 0x15C;
constexpr uint32_t MSR_C001_0015 = 0xC0010015u;
constexpr uint64_t CPBDIS = 1ull << 25;
constexpr uint32_t LOCK = 1u << 31;
// This field, BoostSrc in [1:0] and the lock in bit 31 are clear in OTHER_15C, so a case can OR
// its own values in: (2u << 2) | 3u means NumBoostStates 2 and BoostSrc 3.
constexpr uint32_t NUM_BOOST_STATES_MASK = 7u << 2;
constexpr uint32_t BOOST_SRC_MASK = 3u;
// Fields every case carries, valid on both families: BoostEnAllCores, ThrottleCoreTimer 5,
// ForceBoost of core 1, ForceThrottle of core 0, ThrottleOneCore, GnbBoostEn.
constexpr uint32_t OTHER_15C = (1u << 29) | (5u << 24) | (1u << 17) | (1u << 8) | (1u << 6) | (1u << 5);
// MinResTimer 20, FastCSampleTimer, CSampleTimer 100.
constexpr uint32_t F4X110 = 0x00140064u | (1u << 12);

// Qt's connectSlotsByName prints this when a slot is named like an automatic connection but no
// signal fits. It is expected from the boost form, so the filter is given the exact text.
const char* const ACCEPTED_WARNING =
    "QMetaObject::connectSlotsByName: No matching signal for on_m_BoostSrcCmb_textChanged(QString)";

const char* const PRESETS[] = {"sorn", "pirk"};

// Gives the same two values to function 4 of all nodes of the preset. A lockMode of "ignoreWrites"
// is used to make the machine refuse a change of the boost lock.
sim::Profile profileWith(const char* preset, uint32_t f4x15c, const char* lockMode = "normal")
{
    sim::Profile profile = sim::Profile::preset(preset);
    profile.setNodePciAll(4, D18F4x15C, f4x15c);
    profile.setNodePciAll(4, D18F4x110, F4X110);
    profile.behaviour.insert("boostLock", lockMode);
    return profile;
}

// Each test builds a simulated machine with its tables and dialog, works the widgets or the page's
// slots, and then compares registers, model, widgets or signals with what it expects. build() may
// run many times in one test, once per preset and case.
class SornPirkBoostPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Configuration::resetForTesting();
        // Records each box and answers it at once, so no modal box can block the test. Tests of a
        // normal save then check that boxes is empty.
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes.push_back(request.text.toStdString());
            return MessageBoxes::defaultAnswer(request);
        });
    }
    // The dialog was given the machine's accessor, so it goes first. The message handler captures
    // this fixture and has to be removed before the fixture is gone.
    void TearDown() override
    {
        dialog.reset();
        machine.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
        Configuration::resetForTesting();
    }
    // Takes the old set down in the reverse of the order it was built in, as the dialog was given
    // the tables and the accessor. Page and widget pointers obtained before the call are dangling
    // after it.
    void build(const sim::Profile& profile)
    {
        dialog.reset();
        tables.reset();
        machine.reset();
        boxes.clear();
        machine.reset(new UiTestMachine(profile));
        CorePStateTableListFactoryParam tableParam(&machine->accessor(), CorePStateTable::Msr, true, false);
        tables.reset(FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
            machine->accessor(), tableParam));
        dialog.reset(new ConfigController(&machine->accessor(), tables.get(), nullptr, nullptr));
        // Drops the accesses made while building, so nodeWrites() reports only what the test
        // itself causes.
        sim().clearTrace();
    }
    // Shares its name with the namespace; sim::Space and the like still work, since lookup before
    // :: ignores functions.
    sim::Machine& sim() { return machine->machine(); }
    const CPU& cpu(int index) { return *machine->topology().cpus().at(index); }
    // EXPECT is used since the fatal ASSERT needs a function returning void. A missing widget is
    // reported by name and null is returned.
    template <class T>
    T* widget(const char* name)
    {
        T* found = dialog->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Null when the dialog has no such page. This does not go through widget(), which would count
    // that as a failure, because one test checks for just that.
    NodeBoostConfigControllerSornPirk* nodePage() { return dialog->findChild<NodeBoostConfigControllerSornPirk*>(); }
    PerCPUBoostConfigControllerSornPirk* cpuPage() { return dialog->findChild<PerCPUBoostConfigControllerSornPirk*>(); }
    // Asks the factory for the family's boost model. Tests change the lock and the mode on it and
    // expect the pages to follow, so they rely on this being the object the pages use. The cast
    // gives null for a model of another class.
    CPUBoostSettingsSornPirk* model()
    {
        SystemAccessor& accessor = machine->accessor();
        return dynamic_cast<CPUBoostSettingsSornPirk*>(
            FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(
                accessor, CPUBoostSettingsParams{&accessor}));
    }
    QComboBox* numBoostStates() { return widget<QComboBox>("m_NumBoostStatesCmb"); }
    QComboBox* boostSrc() { return widget<QComboBox>("m_BoostSrcCmb"); }
    QList<PerCPUBoostEditorSornPirk*> cpuEditors() { return cpuPage()->findChildren<PerCPUBoostEditorSornPirk*>(); }
    PerCPUBoostEditorSornPirk* shownCPUEditor()
    {
        return qobject_cast<PerCPUBoostEditorSornPirk*>(cpuPage()->findChild<QStackedWidget*>()->currentWidget());
    }
    QCheckBox* shownBox(const char* name) { return shownCPUEditor()->findChild<QCheckBox*>(name); }
    uint32_t reg(uint16_t offset) { return sim().peekNode(0, 4, offset); }
    // Ticks the target CPUs and presses the save button, as a user would. It only adds ticks; a
    // CPU ticked earlier is not cleared here.
    void saveCPUs(std::initializer_list<int> ticked)
    {
        CPUTreeSelector* tree = widget<CPUTreeSelector>("m_cpuSelector");
        for (int index : ticked)
            tree->check(cpu(index));
        widget<QPushButton>("m_cpus_save")->click();
    }
    // Called by name, which works whatever the slot's access. The tests use it to make the pages
    // load the hardware state again without a save.
    void cancel() { QMetaObject::invokeMethod(dialog.get(), "onCancel"); }
    // The node registers written, in order.
    std::vector<uint16_t> nodeWrites()
    {
        std::vector<uint16_t> writes;
        // Reads, MSR writes and other PCI functions are left out. The node number is not looked
        // at, so offsets from several nodes would stand in one list.
        for (const sim::TraceEntry& e : sim().trace())
            if (e.write && e.space == sim::Space::Pci && e.function == 4)
                writes.push_back(uint16_t(e.reg));
        return writes;
    }
    // Records the node page's boostLock and AutoMode signals in order.
    void recordLockAndMode(std::vector<std::string>& log)
    {
        // Both signals go into one log because their relative order matters, which two separate
        // spies would not show.
        QObject::connect(nodePage(), &NodeBoostConfigControllerSornPirk::boostLock, dialog.get(),
                         [&log](bool on) { log.push_back(on ? "boostLock(true)" : "boostLock(false)"); });
        QObject::connect(nodePage(), &NodeBoostConfigControllerSornPirk::AutoMode, dialog.get(),
                         [&log](bool on) { log.push_back(on ? "AutoMode(true)" : "AutoMode(false)"); });
    }

    // Declared first, so it is in place before any dialog is built and goes last; the warning
    // comes when a form connects its slots.
    ConnectWarningFilter connectWarnings{QString(ACCEPTED_WARNING)};
    // The machine's own tables: the dialog's P-state page edits them.
    std::unique_ptr<CorePStateTable::CorePStateTableList> tables;
    std::unique_ptr<UiTestMachine> machine;
    std::unique_ptr<ConfigController> dialog;
    std::vector<std::string> boxes;
};

// The dialog is never shown here, so isVisible() would be false throughout. isVisibleTo(editor)
// asks whether the widget would show if the editor did, which finds the ones hidden on purpose.
TEST_F(SornPirkBoostPages, OnlyNumBoostStatesAndBoostSrcAreVisible)
{
    const char* const visible[] = {"m_NumBoostStatesCmb", "m_NumBoostStatesLblCmb", "m_BoostSrcCmb", "m_BoostSrcLbl",
                                   "groupBox"};
    const char* const hidden[] = {"m_BoostLockCheck",      "m_StandardmodeRadio",   "m_AutomaticModeRadio",
                                  "m_GnbBoostEnCheck",     "m_MinResidencyTimerLine", "m_MinResLbl",
                                  "m_ThrottleOneCoreCheck", "m_BoostEnAllCoresCheck", "m_CsampleTimerLine",
                                  "m_CSampleTimerTxt",     "m_fastCSampleTimer",    "m_ThrottleCoreTimerCmb",
                                  "m_ThrottleCoreTimerLbl"};
    for (const char* preset : PRESETS) {
        SCOPED_TRACE(preset);
        build(sim::Profile::preset(preset));
        QWidget* editor = nodePage()->findChild<QStackedWidget*>()->currentWidget();
        ASSERT_NE(nullptr, editor);
        EXPECT_EQ(std::string("NodeBoostEditor") + (preset[0] == 's' ? "Sorn" : "Pirk"),
                  editor->metaObject()->className());
        for (const char* name : visible)
            EXPECT_TRUE(editor->findChild<QWidget*>(name)->isVisibleTo(editor)) << name;
        for (const char* name : hidden)
            EXPECT_FALSE(editor->findChild<QWidget*>(name)->isVisibleTo(editor)) << name;
        EXPECT_FALSE(widget<QCheckBox>("m_BoostLockCheck")->isEnabled());
        // The force boxes of the per-CPU page never show.
        EXPECT_FALSE(shownBox("m_ForceboostCheck")->isVisibleTo(shownCPUEditor()));
        EXPECT_FALSE(shownBox("m_ForceThrottleCheck")->isVisibleTo(shownCPUEditor()));
        EXPECT_TRUE(shownBox("m_CpbDisCheck")->isVisibleTo(shownCPUEditor()));
    }
}

TEST_F(SornPirkBoostPages, NodePageWritesWhatWasChosenAndTheRestAsRead)
{
    struct Case
    {
        const char* name;
        uint32_t before;
        int numItem;  // -1: leave
        int srcItem;  // -1: leave
        uint32_t after15C;
        uint32_t after110;
        bool numEnabled;
    };
    // In the first row both combos are set to 0, yet only BoostSrc drops from 1 to 0;
    // NumBoostStates stays 1, because the lock covers it. In the last row only NumBoostStates
    // changes, from 1 to 0, and BoostSrc keeps 2, which no item stands for.
    const Case cases[] = {
        // A locked node keeps [31], [5], [4:2] and D18F4x110[23:16] whatever the combo says.
        {"locked", LOCK | OTHER_15C | (1u << 2) | 1u, 0, 0, LOCK | OTHER_15C | (1u << 2), F4X110, false},
        {"unlocked: NumBoostStates 1, BoostSrc 1", OTHER_15C, 1, 1, OTHER_15C | (1u << 2) | 1u, F4X110, true},
        // Values no item offers stay as read.
        {"NumBoostStates 2, BoostSrc 3 kept", OTHER_15C | (2u << 2) | 3u, -1, -1, OTHER_15C | (2u << 2) | 3u, F4X110,
         true},
        {"BoostSrc 2 kept, NumBoostStates 0 chosen", OTHER_15C | (1u << 2) | 2u, 0, -1, OTHER_15C | 2u, F4X110, true},
    };
    for (const char* preset : PRESETS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(preset) + ": " + c.name);
            build(profileWith(preset, c.before));
            EXPECT_EQ(c.numEnabled, numBoostStates()->isEnabled());
            if (c.numItem >= 0)
                numBoostStates()->setCurrentIndex(c.numItem);
            if (c.srcItem >= 0)
                boostSrc()->setCurrentIndex(c.srcItem);
            if (!c.numEnabled) {
                // What the lock protects stays even when the hidden widgets say otherwise.
                widget<QCheckBox>("m_GnbBoostEnCheck")->setChecked(false);
                // D18F4x110 holds 0x14 = 20 in [23:16]; if the 7 typed here were written, the
                // comparison with F4X110 below would fail.
                widget<QLineEdit>("m_MinResidencyTimerLine")->setText("7");
            }
            saveCPUs({0});
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(c.after15C, reg(D18F4x15C));
            EXPECT_EQ(c.after110, reg(D18F4x110));
            // The order is checked for the first two writes only: D18F4x110 comes before
            // D18F4x15C. More writes may follow.
            const std::vector<uint16_t> writes = nodeWrites();
            ASSERT_GE(writes.size(), 2u);
            EXPECT_EQ(D18F4x110, writes[0]);
            EXPECT_EQ(D18F4x15C, writes[1]);
            // The page shows what the register took.
            const unsigned int num = (c.after15C & NUM_BOOST_STATES_MASK) >> 2;
            // A value below 2 has an item at the same index; 2 and 3 have none. With
            // NumBoostStates 2 and BoostSrc 3 both combos therefore stand at -1.
            EXPECT_EQ(num < 2 ? int(num) : -1, numBoostStates()->currentIndex());
            const unsigned int src = c.after15C & BOOST_SRC_MASK;
            EXPECT_EQ(src < 2 ? int(src) : -1, boostSrc()->currentIndex());
        }
    }
}

// The lock is told on each load, not only when it changes: here it was set before the dialog was
// built, and still the cancel and the save must bring at least two signals, all true.
TEST_F(SornPirkBoostPages, EveryLoadOfALockedNodeTellsTheLock)
{
    for (const char* preset : PRESETS) {
        SCOPED_TRACE(preset);
        build(profileWith(preset, LOCK | OTHER_15C));
        // Attached after build(), so the signals of the first load are not counted.
        QSignalSpy lock(nodePage(), SIGNAL(boostLock(bool)));
        cancel();
        saveCPUs({0});
        ASSERT_GE(lock.count(), 2);
        for (const QList<QVariant>& arguments : lock)
            EXPECT_TRUE(arguments.at(0).toBool());
        for (PerCPUBoostEditorSornPirk* editor : cpuEditors())
            EXPECT_TRUE(editor->forceLocked());
    }
}

// A save must announce the mode with AutoModeSet before it emits saveCPUs. The test then loads a
// configuration that chose automatic mode and checks that the next save announces and keeps that
// mode instead of falling back to standard.
TEST_F(SornPirkBoostPages, AutoModeSetComesBeforeSaveCPUsAndALoadedAutomaticModeSurvivesASave)
{
    for (const char* preset : PRESETS) {
        SCOPED_TRACE(preset);
        build(profileWith(preset, OTHER_15C));
        std::vector<std::string> order;
        QObject::connect(nodePage(), &NodeBoostConfigController::AutoModeSet, dialog.get(),
                         [&order](bool on) { order.push_back(on ? "AutoModeSet(true)" : "AutoModeSet(false)"); });
        QObject::connect(nodePage(), &NodeBoostConfigControllerSornPirk::saveCPUs, dialog.get(),
                         [&order](CPUTopology::CPUs&) { order.push_back("saveCPUs"); });
        saveCPUs({0});
        EXPECT_EQ((std::vector<std::string>{"AutoModeSet(false)", "saveCPUs"}), order);

        // A configuration that chose automatic mode.
        BoostSettingsConfig::node(0, "AutomaticMode").setValue<bool>(true);
        // Watches the dialog rather than the node page: the dialog has to pass the mode on, once
        // per load.
        QSignalSpy dialogMode(dialog.get(), SIGNAL(AutoModeSet(bool)));
        dialog->onConfigLoaded();
        EXPECT_TRUE(boxes.empty());
        ASSERT_EQ(1, dialogMode.count());
        EXPECT_TRUE(dialogMode.at(0).at(0).toBool());
        EXPECT_TRUE(widget<QRadioButton>("m_AutomaticModeRadio")->isChecked());
        EXPECT_FALSE(widget<QRadioButton>("m_StandardmodeRadio")->isChecked());

        order.clear();
        saveCPUs({0});
        EXPECT_EQ((std::vector<std::string>{"AutoModeSet(true)", "saveCPUs"}), order);
        EXPECT_TRUE(model()->isAutomaticMode());
        EXPECT_TRUE(widget<QRadioButton>("m_AutomaticModeRadio")->isChecked());
        EXPECT_EQ(OTHER_15C, reg(D18F4x15C));
    }
}

// The lock is changed behind the dialog's back, and the reload after a cancel must notice it.
// Standard mode is then requested in the model, AutoMode is signalled before boostLock, and the
// next save leaves the lock as found.
TEST_F(SornPirkBoostPages, ALockChangeFoundByALoadRequestsStandardModeAndTellsTheLock)
{
    struct Case
    {
        const char* name;
        uint32_t before;
        uint32_t after;
        bool automaticBefore;
        std::vector<std::string> signalsSeen;  // the first two
    };
    // AutoMode carries the opposite of the new lock state in each row, and not the mode itself:
    // when the lock is cleared it is true, though the model is asked for standard mode.
    const Case cases[] = {
        {"newly set", OTHER_15C, LOCK | OTHER_15C, false, {"AutoMode(false)", "boostLock(true)"}},
        {"newly set in automatic mode", OTHER_15C, LOCK | OTHER_15C, true, {"AutoMode(false)", "boostLock(true)"}},
        {"newly cleared", LOCK | OTHER_15C, OTHER_15C, false, {"AutoMode(true)", "boostLock(false)"}},
    };
    for (const char* preset : PRESETS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(preset) + ": " + c.name);
            build(profileWith(preset, c.before));
            // Brings the model to automatic mode and writes it, then reloads the page. The
            // assertion makes sure that this start state holds, since otherwise the case would be
            // the same as the first one.
            if (c.automaticBefore) {
                model()->setAutomaticMode();
                model()->writeNodeBoost();
                QMetaObject::invokeMethod(nodePage(), "onConfigLoaded");
                ASSERT_TRUE(widget<QRadioButton>("m_AutomaticModeRadio")->isChecked());
            }
            std::vector<std::string> log;
            // Connected after the set-up, so the log starts with the signals of the cancel.
            recordLockAndMode(log);
            sim().pokeNode(0, 4, D18F4x15C, c.after);
            cancel();
            ASSERT_GE(log.size(), 2u);
            EXPECT_EQ(c.signalsSeen, std::vector<std::string>(log.begin(), log.begin() + 2));
            EXPECT_EQ(CPUBoostSettingsSornPirk::STANDARD_MODE, model()->requestedStandardMode());
            // The next save writes in standard mode and keeps the lock found.
            saveCPUs({0});
            EXPECT_TRUE(boxes.empty());
            EXPECT_FALSE(model()->isAutomaticMode());
            EXPECT_EQ(c.after, reg(D18F4x15C));
        }
    }
}

// A machine that ignores the lock write makes the node page's part of the save fail. The save must
// end there, with one message box and without AutoModeSet or saveCPUs, so the per-CPU choice does
// not reach CPU 1.
TEST_F(SornPirkBoostPages, ARefusedLockChangeStopsTheSave)
{
    for (const char* preset : PRESETS) {
        SCOPED_TRACE(preset);
        build(profileWith(preset, OTHER_15C, "ignoreWrites"));
        QSignalSpy update(nodePage(), SIGNAL(updateCPUs()));
        QSignalSpy modeSet(nodePage(), SIGNAL(AutoModeSet(bool)));
        int saves = 0;
        QObject::connect(nodePage(), &NodeBoostConfigControllerSornPirk::saveCPUs, dialog.get(),
                         [&saves](CPUTopology::CPUs&) { ++saves; });
        // Hidden and disabled, but a program can still tick it.
        widget<QCheckBox>("m_BoostLockCheck")->setChecked(true);
        // A change on the per-CPU page that would be written to CPU 1 if the save went on; below,
        // CPU 1's bit must be clear and the box unticked again.
        shownBox("m_CpbDisCheck")->setChecked(true);
        saveCPUs({1});
        EXPECT_EQ(1, update.count());
        EXPECT_EQ(std::vector<std::string>{"Boost Lock could not be modified."}, boxes);
        EXPECT_EQ(0, modeSet.count());
        EXPECT_EQ(0, saves);
        EXPECT_EQ(OTHER_15C, reg(D18F4x15C));
        EXPECT_EQ(0u, sim().peekMsr(cpu(1).processorIndex, MSR_C001_0015) & CPBDIS);
        // The page shows the model, which has read the hardware again.
        EXPECT_FALSE(widget<QCheckBox>("m_BoostLockCheck")->isChecked());
        EXPECT_TRUE(numBoostStates()->isEnabled());
        EXPECT_FALSE(shownBox("m_CpbDisCheck")->isChecked());
    }
}

// Calls the page's slots directly to pin down how they combine. Automatic mode or the lock sets
// the force lock, and boostLock(false) does not take it back, while AutoMode(false) does, even
// after a lock.
TEST_F(SornPirkBoostPages, ForceLockedFollowsAutoModeAndBoostLock)
{
    enum Call { AutoOn, AutoOff, LockOn, LockOff };
    struct Case
    {
        const char* name;
        std::vector<Call> calls;
        bool forceLocked;
    };
    const Case cases[] = {
        {"nothing", {}, false},
        {"automatic", {AutoOn}, true},
        {"automatic, then standard", {AutoOn, AutoOff}, false},
        {"lock", {LockOn}, true},
        {"lock, then unlock", {LockOn, LockOff}, true},
        {"unlock alone", {LockOff}, false},
        {"lock, then standard", {LockOn, AutoOff}, false},
    };
    for (const char* preset : PRESETS) {
        build(profileWith(preset, OTHER_15C));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(preset) + ": " + c.name);
            // The dialog is built once per preset, so each case inherits the state of the one
            // before. AutoMode(false) is the call that clears it.
            cpuPage()->AutoMode(false);  // a clean start
            for (Call call : c.calls) {
                if (call == AutoOn || call == AutoOff)
                    cpuPage()->AutoMode(call == AutoOn);
                else
                    cpuPage()->boostLock(call == LockOn);
            }
            for (PerCPUBoostEditorSornPirk* editor : cpuEditors()) {
                EXPECT_EQ(c.forceLocked, editor->forceLocked());
                EXPECT_EQ(!c.forceLocked, editor->findChild<QCheckBox*>("m_ForceboostCheck")->isEnabled());
                EXPECT_EQ(!c.forceLocked, editor->findChild<QCheckBox*>("m_ForceThrottleCheck")->isEnabled());
            }
        }
    }
}

// A second way to disable the boxes: onUpdateCPUs() goes by what is requested in the model, while
// forceLocked() follows the page's slots. So the boxes are disabled here with forceLocked() still
// false.
TEST_F(SornPirkBoostPages, ARefreshDisablesTheForceBoxesWhileALockOrAutomaticModeIsRequested)
{
    struct Case
    {
        const char* name;
        bool lock;
        bool automatic;
    };
    const Case cases[] = {{"standard", false, false}, {"lock", true, false}, {"automatic", false, true}};
    for (const char* preset : PRESETS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(preset) + ": " + c.name);
            build(profileWith(preset, OTHER_15C));
            model()->setBoostLock(c.lock);
            if (c.automatic)
                model()->setAutomaticMode();
            cpuPage()->onUpdateCPUs();
            const bool enabled = !c.lock && !c.automatic;
            for (PerCPUBoostEditorSornPirk* editor : cpuEditors()) {
                EXPECT_EQ(enabled, editor->findChild<QCheckBox*>("m_ForceboostCheck")->isEnabled());
                EXPECT_EQ(enabled, editor->findChild<QCheckBox*>("m_ForceThrottleCheck")->isEnabled());
                EXPECT_FALSE(editor->forceLocked());
            }
        }
    }
}

TEST_F(SornPirkBoostPages, TheShownCPUsBitsGoToTheTickedCPUs)
{
    // CPU 1 starts with ForceBoost set, CPU 0 with ForceThrottle set.
    const uint32_t forceBoost1 = 1u << 17, forceThrottle0 = 1u << 8, forceThrottle1 = 1u << 9;
    // Saving copies what CPU 0 shows to CPU 1. With the force boxes free, CPU 1 takes over CPU 0's
    // force bits: bit 17 is cleared and bit 9 is set. With them locked, both stay as they were in
    // OTHER_15C, and CpbDis still goes across.
    for (const char* preset : PRESETS) {
        for (bool forceLocked : {false, true}) {
            SCOPED_TRACE(std::string(preset) + (forceLocked ? ": force locked" : ": force free"));
            build(profileWith(preset, OTHER_15C));
            // Read before the save, so that the check below covers the other bits of the MSR as
            // well.
            const uint64_t msr1 = sim().peekMsr(cpu(1).processorIndex, MSR_C001_0015);
            dialog->showCPU(cpu(0));
            if (forceLocked)
                cpuPage()->boostLock(true);
            shownBox("m_CpbDisCheck")->setChecked(true);
            saveCPUs({1});
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(msr1 | CPBDIS, sim().peekMsr(cpu(1).processorIndex, MSR_C001_0015));
            // CPU 0 is shown but not ticked, so the box ticked on its page must not change its own
            // MSR.
            EXPECT_EQ(0u, sim().peekMsr(cpu(0).processorIndex, MSR_C001_0015) & CPBDIS);
            const uint32_t f15c = reg(D18F4x15C);
            EXPECT_TRUE(f15c & forceThrottle0);
            EXPECT_EQ(forceLocked, (f15c & forceBoost1) != 0);
            EXPECT_EQ(!forceLocked, (f15c & forceThrottle1) != 0);
            dialog->showCPU(cpu(1));
            EXPECT_TRUE(shownBox("m_CpbDisCheck")->isChecked());
            EXPECT_EQ(!forceLocked, shownBox("m_ForceThrottleCheck")->isChecked());
        }
    }
}

// The preset "pirk2" is the counterexample: it gets neither boost page, so the tab must be missing
// too.
TEST_F(SornPirkBoostPages, ABoostTabOnlyWhereThereArePages)
{
    struct Case
    {
        const char* preset;
        bool boost;
    };
    for (const Case& c : {Case{"sorn", true}, Case{"pirk", true}, Case{"pirk2", false}}) {
        SCOPED_TRACE(c.preset);
        build(sim::Profile::preset(c.preset));
        QTabWidget* tabs = widget<QTabWidget>("m_cpu_tabs");
        std::vector<std::string> names;
        for (int i = 0; i < tabs->count(); ++i)
            names.push_back(tabs->tabText(i).toStdString());
        EXPECT_EQ(c.boost, std::find(names.begin(), names.end(), "Boost Configuration") != names.end());
        EXPECT_EQ(c.boost, nodePage() != nullptr);
        EXPECT_EQ(c.boost, cpuPage() != nullptr);
    }
}

// Through the main window: a configuration load sets the engine's automatic mode.
TEST(SornPirkBoostPagesEndToEnd, AConfigurationLoadSwitchesTheEnginesMode)
{
    // The main window also builds the NB page, whose form has a slot of that kind too.
    ConnectWarningFilter connectWarnings{QStringList{
        ACCEPTED_WARNING,
        "QMetaObject::connectSlotsByName: No matching signal for on_m_NbPsC0TimerCmb_textChanged(QString)"}};
    MessageBoxes::setHandler([](const MessageBoxes::Request& request) { return MessageBoxes::defaultAnswer(request); });
    for (const char* preset : PRESETS) {
        for (bool automatic : {true, false}) {
            SCOPED_TRACE(std::string(preset) + (automatic ? ": automatic" : ": standard"));
            Configuration::resetForTesting();
            GridTestMachine machine(preset);
            PStateTableController& table = machine.table();
            // Stopped so that no timed update falls between the steps.
            table.updateTimer().stop();
            QSignalSpy modeSet(table.configController(), SIGNAL(AutoModeSet(bool)));
            // Set after the machine is built, so it is the load below that has to bring the value
            // in.
            BoostSettingsConfig::node(0, "AutomaticMode").setValue<bool>(automatic);
            table.onConfigLoaded();
            // One load means one signal. The fatal check also guards the access to the first
            // entry.
            ASSERT_EQ(1, modeSet.count());
            EXPECT_EQ(automatic, modeSet.at(0).at(0).toBool());
            const std::vector<CoreTransitioner*>& cores = table.systemTransitioner()->coreTransitioners();
            // An empty list would let the loop below pass without checking a single core.
            ASSERT_FALSE(cores.empty());
            for (CoreTransitioner* core : cores)
                EXPECT_EQ(automatic, core->isAutomatic());
            EXPECT_EQ(automatic ? "Automatic Mode" : "Standard Mode",
                      std::string(table.configController()->findChild<QRadioButton*>(
                          automatic ? "m_AutomaticModeRadio" : "m_StandardmodeRadio")->text().toStdString()));
            EXPECT_TRUE(table.configController()
                            ->findChild<QRadioButton*>(automatic ? "m_AutomaticModeRadio" : "m_StandardmodeRadio")
                            ->isChecked());
        }
    }
    MessageBoxes::setHandler(MessageBoxes::Handler());
    Configuration::resetForTesting();
}

// As a user would: choose BoostSrc, tick a CPU, save, close the dialog and open it again.
TEST(SornPirkBoostPagesEndToEnd, AChosenBoostSrcShowsWhenTheDialogOpensAgain)
{
    ConnectWarningFilter connectWarnings{QStringList{
        ACCEPTED_WARNING,
        "QMetaObject::connectSlotsByName: No matching signal for on_m_NbPsC0TimerCmb_textChanged(QString)"}};
    // Gathered over both presets and checked at the end: no step of a normal save may bring up a
    // box.
    std::vector<std::string> boxes;
    MessageBoxes::setHandler([&boxes](const MessageBoxes::Request& request) {
        boxes.push_back(request.text.toStdString());
        return MessageBoxes::defaultAnswer(request);
    });
    for (const char* preset : PRESETS) {
        SCOPED_TRACE(preset);
        Configuration::resetForTesting();
        GridTestMachine machine(preset);
        PStateTableController& table = machine.table();
        table.updateTimer().stop();
        // The switch the family window writes; the save reloads the NB P-states.
        Configuration::instance().child("displayAllNBPStates").setValue<bool>(false);
        ConfigController* dialog = table.configController();
        const CPU& first = *machine.accessor().topology()->cpus().at(0);
        dialog->showCPU(first);
        dialog->findChild<QComboBox*>("m_BoostSrcCmb")->setCurrentText("1");
        dialog->findChild<CPUTreeSelector*>("m_cpuSelector")->check(first);
        dialog->findChild<QPushButton*>("m_cpus_save")->click();
        // The dialog is hidden and not destroyed, so the same object is shown again and must still
        // offer the saved choice.
        dialog->hide();
        dialog->showCPU(first);
        EXPECT_EQ("1", dialog->findChild<QComboBox*>("m_BoostSrcCmb")->currentText().toStdString());
        // The combo alone could be a leftover of the choice, so the register is checked as well.
        EXPECT_EQ(1u, machine.machine().peekNode(0, 4, D18F4x15C) & BOOST_SRC_MASK);
        dialog->hide();
    }
    EXPECT_TRUE(boxes.empty());
    MessageBoxes::setHandler(MessageBoxes::Handler());
    Configuration::resetForTesting();
}

} // namespace

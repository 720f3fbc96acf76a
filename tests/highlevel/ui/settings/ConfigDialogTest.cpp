// The settings dialog with its form, its per-CPU pages and fake family pages: construction,
// the two saves and their questions, cancel, synchronisation and the lock-out while runs go.

#include "highlevel/ui/settings/ConfigController.h"

#include "app/Configuration.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/CPUTreeSelector.h"
#include "highlevel/ui/settings/ColorSettingsController.h"
#include "highlevel/ui/settings/ColorSwatch.h"
#include "highlevel/ui/settings/PerCPUTransitionController.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "tests/highlevel/ui/settings/FakeSettingsPages.h"
#include "tests/highlevel/ui/sysinfo/UiTestMachine.h"
#include "tests/support/ConnectWarningFilter.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

Configuration& config()
{
    return Configuration::instance();
}

// Gives a stored transition setting as text, so that one comparison serves all three keys. The
// delay has to be read as the int it was stored as and is then printed: 500 becomes "500".
std::string transitionValue(int apicId, const char* name)
{
    Configuration& key = config().child("cpuSettings").child("genericTransitionSettings")
                             .child("CPU" + std::to_string(apicId)).child(name);
    if (std::string(name) == "delay")
        return std::to_string(key.getValue<int>());
    return key.getValue<std::string>();
}

QColor activeColor(int apicId)
{
    return config().child("cpuSettings").child("colors").child("CPU" + std::to_string(apicId))
        .child("activeColor").getValue<QColor>();
}

// Owns the dialog with its machine and replaces message boxes by a script: each box is noted in
// boxes, a question takes the next entry of answers, and the dialog's signals are noted in
// emitted. A test sets the answers before it clicks and compares both lists afterwards.
class ConfigDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Configuration::resetForTesting();
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes.push_back(request.title.toStdString() + ": " + request.text.toStdString());
            // Only questions use up an answer, so an error box in between does not shift the
            // script. With none left, or for other kinds, the default answer applies and the test
            // never waits for a user.
            if (request.kind == MessageBoxes::Kind::Question && !answers.empty()) {
                QMessageBox::StandardButton answer = answers.front();
                answers.pop_front();
                return answer;
            }
            return MessageBoxes::defaultAnswer(request);
        });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it is taken out before the fixture goes, but only
        // after the dialog, so that a box raised during its destruction still has somewhere to go.
        dialog.reset();
        machine.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
        Configuration::resetForTesting();
    }

    // The caller owns nbTables and has to keep it alive as long as the dialog. A test with a list
    // in its loop body therefore resets the dialog before the body ends.
    void build(const QString& preset, NBPStateTable::NBPStateTableList* nbTables = nullptr)
    {
        dialog.reset();
        machine.reset(new UiTestMachine(preset));
        dialog.reset(new ConfigController(&machine->accessor(), &tables, nbTables, nullptr));
        QObject::connect(dialog.get(), &ConfigController::pstatesModified, [this] { emitted.push_back("pstatesModified"); });
        QObject::connect(dialog.get(), &ConfigController::configChanged, [this] { emitted.push_back("configChanged"); });
        QObject::connect(dialog.get(), &ConfigController::reloadPStates,
                         [this](CorePStateTable::Source source) {
                             emitted.push_back("reloadPStates " + std::to_string(int(source)));
                         });
    }

    template <class T>
    T* widget(const char* name)
    {
        // A missing widget is reported by name here; the helper returns a value, so it cannot use
        // ASSERT, and null goes on to the caller.
        T* found = dialog->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    CPUTreeSelector* tree() { return widget<CPUTreeSelector>("m_cpuSelector"); }
    // Takes a position in the topology's list, while transitionValue() and activeColor() take an
    // APIC id. Tests that use one number for both depend on a preset where the two agree.
    const CPU& cpu(int index) { return *machine->topology().cpus().at(index); }

    std::vector<std::string> innerTabs()
    {
        QTabWidget* tabs = widget<QTabWidget>("m_cpu_tabs");
        std::vector<std::string> names;
        for (int i = 0; i < tabs->count(); ++i)
            names.push_back(tabs->tabText(i).toStdString());
        return names;
    }

    // The shown CPU's pages and their widgets.
    PerCPUTransitionController* shownTransitionPage()
    {
        // The cast needs a real page at the current place. A CPU's page is made when it is first
        // shown, and until then its place in the stack holds no PerCPUTransitionController, so
        // only the shown CPU's page is reached this way.
        return static_cast<PerCPUTransitionController*>(
            widget<QStackedWidget>("m_perCPUTransitionStack")->currentWidget());
    }
    // Row 0 is the active colour: what is set there is read back from activeColor after a save.
    ColorSwatch* shownSwatch(int row)
    {
        ColorSettingsController* page = static_cast<ColorSettingsController*>(
            widget<QStackedWidget>("m_colorStack")->currentWidget());
        return static_cast<ColorSwatch*>(page->findChild<QTableWidget*>("m_colorTable")->cellWidget(row, 0));
    }
    // Edits the widgets of the shown CPU as a user would. Nothing reaches the configuration until
    // a save copies it to the ticked CPUs.
    void showOrder(const QString& order, const QString& custom, int delay)
    {
        PerCPUTransitionController* page = shownTransitionPage();
        page->findChild<QComboBox*>("m_transitionOrder")->setCurrentText(order);
        page->findChild<QLineEdit*>("m_customOrder")->setText(custom);
        page->findChild<QSpinBox*>("m_delay")->setValue(delay);
    }

    ConnectWarningFilter connectWarnings;
    // Empty, and declared before the dialog that gets its address, so it outlives it.
    CorePStateTable::CorePStateTableList tables;
    std::unique_ptr<UiTestMachine> machine;
    std::unique_ptr<ConfigController> dialog;
    std::vector<std::string> boxes;
    std::deque<QMessageBox::StandardButton> answers;
    std::vector<std::string> emitted;
};

TEST_F(ConfigDialogTest, TabsPerFamilyPages)
{
    struct Case
    {
        const char* name;
        int kinds;
        bool nbTables;
        std::vector<std::string> tabs;
    };
    // The NB tab needs the family's page and a table list as well: the third and fourth cases
    // differ only in the list, and the second shows that a list without the page adds no tab.
    const Case cases[] = {
        {"no family pages", 0, false, {"PState Configuration", "Transition Settings", "Color Scheme"}},
        {"boost pages, no NB tables", FakePages::Boost, true,
         {"PState Configuration", "Boost Configuration", "Transition Settings", "Color Scheme"}},
        {"NB page, no boost pages", FakePages::NB, true,
         {"PState Configuration", "NB PState Settings", "Transition Settings", "Color Scheme"}},
        {"NB page without NB tables", FakePages::NB, false,
         {"PState Configuration", "Transition Settings", "Color Scheme"}},
        {"every page", FakePages::All, true,
         {"PState Configuration", "Boost Configuration", "NB PState Settings", "Transition Settings",
          "Color Scheme"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made before build(), because the dialog picks up the family's pages while it is
        // constructed.
        FakePages pages(CPUFeatures::Vesk, c.kinds);
        NBPStateTable::NBPStateTableList nbTables;
        Configuration::resetForTesting();
        build("vesk", c.nbTables ? &nbTables : nullptr);

        EXPECT_EQ(innerTabs(), c.tabs);
        EXPECT_EQ(widget<QTabWidget>("m_cpu_tabs")->currentWidget()->objectName(), "m_transitionSettingsTab");
        EXPECT_EQ(widget<QTabWidget>("m_tabs")->currentIndex(), 0);
        // isVisible() is false for any child of a dialog that has not been shown; isVisibleTo()
        // tells whether this one would appear with it.
        EXPECT_FALSE(widget<QCheckBox>("m_cpus_pstatesUnfusedValues")->isVisibleTo(dialog.get()));
        // The dialog is a member and would outlive pages and nbTables, which end with this pass.
        dialog.reset();
    }
}

TEST_F(ConfigDialogTest, ConstructionDefaultsTreeAndHelp)
{
    struct Case
    {
        const char* preset;
        // The names of the first rows from the top, each closed by a slash, so the number of
        // slashes is the number of rows to read: "All/Node 0/Core 0/" asks for 3.
        std::string firstItems;
    };
    const Case cases[] = {
        {"vesk", "All/Node 0/Core 0/"},
        {"vesk-2node", "All/Package 0/Node 0/Core 0/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        Configuration::resetForTesting();
        // Values other than the defaults are stored first, so the defaults read below must come
        // from the constructor.
        config().child("syncdelay").setValue<int>(9);
        config().child("general").child("sorting").setValue<std::string>("Lowest-to-highest Voltage");
        build(c.preset);

        std::string items;
        {
            const int wanted = int(std::count(c.firstItems.begin(), c.firstItems.end(), '/'));
            // The iterator visits a parent before its children, so the rows come in the order
            // shown. It gives null past the last row, and a tree that is too short then fails the
            // comparison.
            QTreeWidgetItemIterator it(tree());
            for (int i = 0; *it && i < wanted; ++it, ++i)
                items += (*it)->text(0).toStdString() + "/";
        }
        EXPECT_EQ(items, c.firstItems);
        EXPECT_EQ(tree()->headerItem()->text(0), "Core");

        EXPECT_EQ(config().child("general").child("loggingEnabled").getValue<bool>(), true);
        EXPECT_EQ(config().child("general").child("logfile").getValue<std::string>(),
                  QDir::current().absoluteFilePath("VantrelLog.csv").toStdString());
        EXPECT_EQ(config().child("general").child("sorting").getValue<std::string>(), "Highest-to-lowest Frequency");
        EXPECT_EQ(config().child("syncmode").getValue<std::string>(), "Simultaneous");
        EXPECT_EQ(config().child("syncdelay").getValue<int>(), 500);
        EXPECT_EQ(config().child("syncRandom").getValue<bool>(), false);
        EXPECT_EQ(widget<QLabel>("m_transitionModeHelp")->text(), "Transition P-States on all cores simultaneously.");
        // No CPU is ticked yet, so there is nothing a CPU save could write to.
        EXPECT_FALSE(widget<QPushButton>("m_cpus_save")->isEnabled());
        EXPECT_FALSE(widget<QPushButton>("m_cpus_saveExit")->isEnabled());

        // No change flag: a save asks nothing.
        dialog->show();
        // Filling the widgets with the defaults must not have counted as an edit, or this save
        // would ask about the CPU settings.
        QMetaObject::invokeMethod(dialog.get(), "onSaveGeneral");
        EXPECT_TRUE(boxes.empty());
        dialog.reset();
    }
}

TEST_F(ConfigDialogTest, Vesk64KeysOfCPU0AndCPU12)
{
    config().child("cpuSettings").child("genericTransitionSettings").child("CPU12").child("delay").setValue<int>(3);
    build("vesk-64");
    for (int apicId : {0, 12}) {
        SCOPED_TRACE(apicId);
        EXPECT_EQ(transitionValue(apicId, "transitionOrder"), "Down");
        EXPECT_EQ(transitionValue(apicId, "delay"), "500");
        EXPECT_EQ(transitionValue(apicId, "customOrder"), "");
        EXPECT_EQ(activeColor(apicId), QColor(Qt::green));
    }
}

TEST_F(ConfigDialogTest, LoggingSwitchesTheLogFileWidgets)
{
    build("vesk");
    // Logging is on by default, so switching it off comes first: setChecked() with the state
    // already shown sends no signal.
    widget<QCheckBox>("m_general_loggingEnabled")->setChecked(false);
    EXPECT_FALSE(widget<QLineEdit>("m_general_logfile")->isEnabled());
    EXPECT_FALSE(widget<QPushButton>("m_general_chooseLogFile")->isEnabled());
    widget<QCheckBox>("m_general_loggingEnabled")->setChecked(true);
    EXPECT_TRUE(widget<QLineEdit>("m_general_logfile")->isEnabled());
    EXPECT_TRUE(widget<QPushButton>("m_general_chooseLogFile")->isEnabled());
}

// general changed x CPUs changed x answer x ticked CPUs, through the save buttons.
TEST_F(ConfigDialogTest, SaveAndPromptMatrix)
{
    // The dialog's own save, over an empty table list: a page that saves nothing.
    FakePages fakes(CPUFeatures::Vesk, FakePages::PState);
    // A fake page that reported modified P-states would add pstatesModified to the expected
    // signals.
    FakePageScript::current().pstateSaveModifies = false;
    const QMessageBox::StandardButton Yes = QMessageBox::Yes, No = QMessageBox::No,
                                      Cancel = QMessageBox::Cancel;
    struct Case
    {
        const char* button;
        bool generalChanged, cpusChanged;
        QMessageBox::StandardButton answer;
        bool tick;
        std::vector<std::string> boxes;
        std::string logfile, delay; // committed afterwards
        std::vector<std::string> emitted;
        bool visible;
        const char* tab;
    };
    const std::string GQ = "Vantrel: General Settings have been changed. Save General settings as well?";
    const std::string CQ = "Vantrel: CPU Settings have been changed. Save CPU settings as well?";
    const std::string NoCPU = "Vantrel: At least one CPU must be checked to receive the settings";
    const std::string oldLog = "old.csv", newLog = "new.csv";
    const std::vector<std::string> saved = {"configChanged"};
    // A save of one page asks about unsaved edits on the other: Yes saves both, No only the
    // clicked page, Cancel neither. The sixth case answers Yes with no CPU ticked, so a second box
    // appears, not even the general settings are written, and the dialog turns to the CPU page.
    // Each CPU save has a ticked CPU, because its buttons are disabled without one and click()
    // does nothing on a disabled button.
    const Case cases[] = {
        {"m_general_save", false, false, Yes, false, {}, oldLog, "500", saved, true, "general"},
        {"m_general_saveExit", false, false, Yes, false, {}, oldLog, "500", saved, false, "general"},
        {"m_general_save", true, true, Yes, true, {CQ}, newLog, "800", saved, true, "general"},
        {"m_general_save", true, true, No, true, {CQ}, newLog, "500", saved, true, "general"},
        {"m_general_save", true, true, Cancel, true, {CQ}, oldLog, "500", {}, true, "general"},
        {"m_general_save", true, true, Yes, false, {CQ, NoCPU}, oldLog, "500", {}, true, "cpu"},
        {"m_cpus_save", true, true, Yes, true, {GQ}, newLog, "800", saved, true, "cpu"},
        {"m_cpus_saveExit", true, true, No, true, {GQ}, oldLog, "800", saved, false, "cpu"},
        {"m_cpus_save", true, false, Cancel, true, {GQ}, oldLog, "500", {}, true, "cpu"},
        {"m_cpus_save", false, true, Yes, true, {}, oldLog, "800", saved, true, "cpu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.generalChanged ? " general" : "") + (c.cpusChanged ? " cpus" : "") +
                     " answer " + std::to_string(int(c.answer)) + (c.tick ? " ticked" : ""));
        Configuration::resetForTesting();
        build("vesk");
        config().child("general").child("logfile").setValue<std::string>(oldLog);
        // Takes the stored old.csv over into the dialog, so that a general save without an edit
        // has that name to write back instead of the default path.
        QMetaObject::invokeMethod(dialog.get(), "onConfigLoaded");
        emitted.clear();
        dialog->show();
        widget<QTabWidget>("m_tabs")->setCurrentWidget(widget<QWidget>(
            std::string(c.button).find("cpus") != std::string::npos ? "cpu" : "general"));
        if (c.tick)
            tree()->check(cpu(1));
        // The general edit: a typed log file; the CPU edit: the shown page's delay, which a CPU
        // save copies to the ticked CPU 1.
        if (c.generalChanged)
            widget<QLineEdit>("m_general_logfile")->setText(QString::fromStdString(newLog));
        if (c.cpusChanged)
            showOrder("Down", "", 800);
        // Cleared after the edits, so the lists hold only what the click causes.
        boxes.clear();
        emitted.clear();
        answers = {c.answer};

        widget<QPushButton>(c.button)->click();

        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(config().child("general").child("logfile").getValue<std::string>(), c.logfile);
        EXPECT_EQ(transitionValue(1, "delay"), c.delay);
        EXPECT_EQ(emitted, c.emitted);
        EXPECT_EQ(dialog->isVisible(), c.visible);
        EXPECT_EQ(widget<QTabWidget>("m_tabs")->currentWidget()->objectName().toStdString(), c.tab);
        dialog.reset();
    }
}

TEST_F(ConfigDialogTest, CPUSaveCopiesTheShownCPUToTheTickedOnes)
{
    // The dialog's own save, over an empty table list: a page that saves nothing.
    FakePages fakes(CPUFeatures::Vesk, FakePages::PState);
    build("vesk");
    dialog->show();
    tree()->check(cpu(1));
    tree()->check(cpu(2));
    // CPU 3 supplies the values but is not ticked, while CPUs 1 and 2 are ticked but not shown, so
    // source and targets of the copy cannot be confused.
    dialog->showCPU(cpu(3));
    showOrder("Up", "", 700);
    shownSwatch(0)->setColor(Qt::blue);

    widget<QPushButton>("m_cpus_save")->click();

    for (int apicId : {1, 2}) {
        SCOPED_TRACE(apicId);
        EXPECT_EQ(transitionValue(apicId, "transitionOrder"), "Up");
        EXPECT_EQ(transitionValue(apicId, "delay"), "700");
        EXPECT_EQ(activeColor(apicId), QColor(Qt::blue));
    }
    // The shown CPU was not ticked: it keeps, and shows again, its stored values.
    EXPECT_EQ(transitionValue(3, "transitionOrder"), "Down");
    EXPECT_EQ(activeColor(3), QColor(Qt::green));
    EXPECT_EQ(shownTransitionPage()->orderText(), "Down");
    EXPECT_EQ(shownSwatch(0)->color(), QColor(Qt::green));
    EXPECT_EQ(transitionValue(0, "delay"), "500");
    // CPU 1 was never shown before the save: its page, made now, shows what was saved.
    dialog->showCPU(cpu(1));
    EXPECT_EQ(shownSwatch(0)->color(), QColor(Qt::blue));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ConfigDialogTest, CustomOrderCheck)
{
    struct Case
    {
        const char* custom;
        bool passes;
    };
    // A custom order needs a complete parse and at least one number. ",," parses completely but
    // yields none, so the save has to refuse an empty list as well as the bad "1,a".
    const Case cases[] = {{"2, 0,1", true}, {"", false}, {",,", false}, {"1,a", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.custom);
        FakePages pages(CPUFeatures::Vesk, FakePages::All);
        Configuration::resetForTesting();
        build("vesk", nullptr);
        tree()->check(cpu(0));
        showOrder("Custom", c.custom, 500);
        boxes.clear();

        widget<QPushButton>("m_cpus_save")->click();

        EXPECT_EQ(transitionValue(0, "transitionOrder"), c.passes ? "Custom" : "Down");
        if (c.passes) {
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_EQ(boxes, std::vector<std::string>({"Error: Invalid Custom Transition Order"}));
            EXPECT_EQ(FakePageScript::current().log, std::vector<std::string>()); // nothing applied or saved
        }
        dialog.reset();
    }
}

TEST_F(ConfigDialogTest, NBCheckRefusesTheSaveBeforeAnyWrite)
{
    const std::string ctrlDis = "Vantrel: NbPsCtrlDis is not enabled. Please enable NbPsCtrlDis first and save. "
                                "And then change NB Vid.";
    const std::string lock = "Vantrel: NbPsLock is enabled. NBPsCtrlDis and NbPs1Vid cannot be edited.";
    struct Case
    {
        int code;
        std::vector<std::string> boxes;
    };
    // Codes 0 to 2 share one text and 3 and 4 another. Code 7 has no text: no box appears, yet the
    // save stops all the same, as the log and the empty signal list show.
    const Case cases[] = {{0, {ctrlDis}}, {1, {ctrlDis}}, {2, {ctrlDis}}, {3, {lock}}, {4, {lock}}, {7, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        FakePages pages(CPUFeatures::Vesk, FakePages::All);
        NBPStateTable::NBPStateTableList nbTables;
        Configuration::resetForTesting();
        build("vesk", &nbTables);
        tree()->check(cpu(0));
        FakePageScript::current().nbErrorCode = c.code;
        boxes.clear();

        widget<QPushButton>("m_cpus_save")->click();

        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(FakePageScript::current().log, std::vector<std::string>({"nb.validate"}));
        EXPECT_TRUE(emitted.empty());
        dialog.reset();
    }
}

TEST_F(ConfigDialogTest, PassingSaveDrivesThePagesInOrder)
{
    // The second pass has the P-state page ask for a reload, which adds one signal in front of the
    // other two and changes nothing in the order of the page calls.
    for (bool reload : {false, true}) {
        SCOPED_TRACE(reload);
        FakePages pages(CPUFeatures::Vesk, FakePages::All);
        NBPStateTable::NBPStateTableList nbTables;
        Configuration::resetForTesting();
        build("vesk", &nbTables);
        tree()->check(cpu(0));
        tree()->check(cpu(2));
        FakePageScript::current().needsReload = reload;
        emitted.clear();
        bool syncSaved = false;
        QObject::connect(dialog.get(), &ConfigController::reloadPStates, [&] {
            // Runs while reloadPStates is being sent, so it tells whether the delay of 900 was
            // already stored by then. Without a reload it never runs and syncSaved stays false,
            // hence the comparison with reload below.
            syncSaved = config().child("syncdelay").getValue<int>() == 900;
        });
        widget<QSpinBox>("m_syncDelay")->setValue(900);

        widget<QPushButton>("m_cpus_save")->click();

        // The steps that can refuse, nb.validate and nodeBoost.apply, come before the saves of the
        // pages. The number in brackets is the count of ticked CPUs, 2 here for CPUs 0 and 2.
        // needsReload is asked last, once the P-state page has saved.
        EXPECT_EQ(FakePageScript::current().log,
                  std::vector<std::string>({"nb.validate", "nodeBoost.apply", "cpuBoost.onSave(2)",
                                            "nb.onSave(2)", "transition.onSave(2)", "pstate.onSave(2)",
                                            "pstate.needsReload"}));
        std::vector<std::string> expected;
        if (reload)
            expected.push_back("reloadPStates 3");
        expected.push_back("pstatesModified");
        expected.push_back("configChanged");
        EXPECT_EQ(emitted, expected);
        EXPECT_EQ(syncSaved, reload);
        dialog.reset();
    }
}

TEST_F(ConfigDialogTest, BoostLockRefusalStopsTheSave)
{
    FakePages pages(CPUFeatures::Vesk, FakePages::All);
    build("vesk");
    tree()->check(cpu(0));
    // Code 0 is a refusal here, not success: it brings up the lock's box and ends the save.
    FakePageScript::current().boostErrorCode = 0;

    widget<QPushButton>("m_cpus_save")->click();

    EXPECT_EQ(boxes, std::vector<std::string>({"Vantrel: Boost Lock could not be modified."}));
    // nb.validate is absent because no NB tables were given; nothing follows the refused step, so
    // no page has saved.
    EXPECT_EQ(FakePageScript::current().log, std::vector<std::string>({"nodeBoost.apply"}));
    EXPECT_TRUE(emitted.empty());
}

// An exception from a page reaches the save slot: the box, the dialog stays open with its
// change flag; a cancel still rolls back and hides.
TEST_F(ConfigDialogTest, PageExceptionsAreCaughtAtTheSlots)
{
    FakePages pages(CPUFeatures::Vesk, FakePages::All);
    build("vesk");
    dialog->show();
    tree()->check(cpu(0));
    showOrder("Down", "", 600); // marks the CPU settings changed
    // The entry is matched with its count, 1 for the single ticked CPU, so the failure comes in
    // the middle of the save, after the boost steps.
    FakePageScript::current().throwOn = "transition.onSave(1)";

    widget<QPushButton>("m_cpus_saveExit")->click();
    EXPECT_EQ(boxes, std::vector<std::string>({"Vantrel Error: page failed"}));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(emitted.empty());

    // The change flag stayed: a general save asks about the CPU settings.
    boxes.clear();
    answers = {QMessageBox::Cancel};
    widget<QPushButton>("m_general_save")->click();
    EXPECT_EQ(boxes, std::vector<std::string>({"Vantrel: CPU Settings have been changed. Save CPU settings as well?"}));

    boxes.clear();
    FakePageScript::current().throwOn = "transition.onCancel";
    // A pending mode that must be rolled back although a page throws during the cancel; the commit
    // further down would store it if it were still there.
    config().child("syncmode").setTempValue<std::string>("Sequential");
    widget<QPushButton>("m_cancel")->click();
    EXPECT_EQ(boxes, std::vector<std::string>({"Vantrel Error: page failed"}));
    EXPECT_FALSE(dialog->isVisible());
    config().commit();
    EXPECT_EQ(config().child("syncmode").getValue<std::string>(), "Simultaneous");
}

TEST_F(ConfigDialogTest, SynchronisationModeIsPendingUntilSaved)
{
    build("vesk");
    dialog->show();
    QComboBox* mode = widget<QComboBox>("m_cpu_synchMode");
    // setCurrentIndex() does not send activated or textActivated, which Qt reserves for a choice
    // by the user, so both are sent by hand.
    mode->setCurrentIndex(3);
    emit mode->textActivated("Unsynchronized");
    emit mode->activated(3);

    EXPECT_FALSE(widget<QSpinBox>("m_syncDelay")->isEnabled());
    EXPECT_FALSE(widget<QLabel>("m_syncDelayLabel")->isEnabled());
    EXPECT_EQ(config().child("syncmode").getValue<std::string>(), "Simultaneous");

    widget<QPushButton>("m_cancel")->click();
    EXPECT_EQ(mode->currentText(), "Simultaneous");
    EXPECT_TRUE(widget<QSpinBox>("m_syncDelay")->isEnabled());
    EXPECT_TRUE(widget<QLabel>("m_syncDelayLabel")->isEnabled());
    config().commit();
    EXPECT_EQ(config().child("syncmode").getValue<std::string>(), "Simultaneous");

    // Delay and the shared random pick set no flag: a general save asks nothing.
    dialog->show();
    boxes.clear();
    widget<QSpinBox>("m_syncDelay")->setValue(42);
    widget<QCheckBox>("m_syncRandom")->setChecked(true);
    widget<QPushButton>("m_general_save")->click();
    EXPECT_TRUE(boxes.empty());
}

// Cancel and a load show the committed general settings, and the mode help describes the
// mode the box shows, whatever was highlighted before.
TEST_F(ConfigDialogTest, CancelAndLoadShowTheCommittedSettingsAndTheirHelp)
{
    build("vesk");
    dialog->show();
    QComboBox* mode = widget<QComboBox>("m_cpu_synchMode");
    QLabel* help = widget<QLabel>("m_transitionModeHelp");
    QCheckBox* logging = widget<QCheckBox>("m_general_loggingEnabled");
    // Three unsaved things for the cancel to undo: a check box, the sorting, and a help text that
    // no longer fits the mode shown.
    logging->setChecked(false);
    widget<QRadioButton>("m_general_lowestToHighestVolt")->setChecked(true);
    emit mode->textHighlighted("Unsynchronized");
    ASSERT_EQ("Do not synchronize P-State transitions between cores.", help->text().toStdString());

    widget<QPushButton>("m_cancel")->click();
    EXPECT_TRUE(logging->isChecked());
    EXPECT_TRUE(widget<QRadioButton>("m_general_highestToLowestFreq")->isChecked());
    EXPECT_EQ("Transition P-States on all cores simultaneously.", help->text().toStdString());

    config().child("general").child("loggingEnabled").setValue<bool>(false);
    config().child("general").child("sorting").setValue<std::string>("Lowest-to-highest Voltage");
    config().child("syncmode").setValue<std::string>("Sequential");
    // Puts up a help text that fits neither the old mode nor the new one, so the load has to set
    // it.
    emit mode->textHighlighted("Unsynchronized");
    dialog->onConfigLoaded();
    EXPECT_FALSE(logging->isChecked());
    EXPECT_TRUE(widget<QRadioButton>("m_general_lowestToHighestVolt")->isChecked());
    EXPECT_EQ("Sequential", mode->currentText().toStdString());
    EXPECT_EQ("Transition P-States one core at a time.", help->text().toStdString());
}

// A mode chosen in the pop-up has its help shown; Escape closes the pop-up without a choice,
// and the help describes the mode the box shows again, not the one last highlighted.
TEST_F(ConfigDialogTest, EscapeInTheModePopUpLeavesTheChosenModesHelp)
{
    build("vesk");
    dialog->show();
    QComboBox* mode = widget<QComboBox>("m_cpu_synchMode");
    QLabel* help = widget<QLabel>("m_transitionModeHelp");
    // Opens the pop-up and moves to a row without choosing it. The wait is needed because keys are
    // sent to the list right afterwards.
    auto highlight = [mode](int index) {
        mode->showPopup();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(mode->view()->window()));
        mode->view()->setCurrentIndex(mode->model()->index(index, 0));
    };
    struct Case
    {
        int chosen, highlighted;
        const char* help;
    };
    const Case cases[] = {
        {0, 3, "Transition P-States on all cores simultaneously."},
        {1, 2, "Transition P-States one core at a time."},
        {3, 0, "Do not synchronize P-State transitions between cores."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.help);
        highlight(c.chosen);
        QTest::keyClick(mode->view(), Qt::Key_Return);
        ASSERT_EQ(mode->currentIndex(), c.chosen);
        EXPECT_EQ(help->text().toStdString(), c.help);
        highlight(c.highlighted);
        // Makes sure the highlight did change the help; otherwise the check after Escape would
        // pass without proving anything.
        ASSERT_NE(help->text().toStdString(), c.help);
        QTest::keyClick(mode->view(), Qt::Key_Escape);
        EXPECT_FALSE(mode->view()->isVisible());
        EXPECT_EQ(mode->currentIndex(), c.chosen);
        EXPECT_EQ(help->text().toStdString(), c.help);
    }
}

// Settings opened for a CPU far down the tree show that CPU's row, at the first show and later.
TEST_F(ConfigDialogTest, ShowingACPUScrollsTheTreeToIt)
{
    build("vesk-64");
    // The first index is for the first show, with a tree that has not been on screen yet; 0 and 63
    // then send it to both ends of the list.
    for (int index : {40, 0, 63}) {
        SCOPED_TRACE(index);
        dialog->hide();
        dialog->showCPU(cpu(index));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        const QList<QTreeWidgetItem*> selected = tree()->selectedItems();
        ASSERT_EQ(selected.size(), 1);
        // contains() wants the whole rectangle inside, so a row cut off at the edge fails.
        EXPECT_TRUE(tree()->viewport()->rect().contains(tree()->visualItemRect(selected.front())))
            << selected.front()->text(0).toStdString();
    }
}

// A CPU's pages are made when it is first shown. A loaded transition setting that its runs
// cannot use is refused all the same, and a cancel takes the stored values; the page, made
// later, shows what was kept.
TEST_F(ConfigDialogTest, ACPUNeverShownHasItsLoadedSettingsCheckedAndShownLater)
{
    build("vesk");
    const int apicId = cpu(3).apicId;
    QStackedWidget* transitions = widget<QStackedWidget>("m_perCPUTransitionStack");
    // Position 3 has no transition page yet. This makes the checks below depend on the dialog
    // testing the stored settings itself.
    EXPECT_EQ(nullptr, qobject_cast<PerCPUTransitionController*>(transitions->widget(3)));
    auto key = [apicId](const char* name) -> Configuration& {
        return config().child("cpuSettings").child("genericTransitionSettings")
            .child("CPU" + std::to_string(apicId)).child(name);
    };
    // An order the runs cannot use, beside a usable delay: only the order falls back, to Down, and
    // the 700 stays.
    key("transitionOrder").setValue<std::string>("Bogus");
    key("delay").setValue<int>(700);
    dialog->onConfigLoaded();
    EXPECT_EQ(transitionValue(apicId, "transitionOrder"), "Down");
    EXPECT_EQ(transitionValue(apicId, "delay"), "700");

    // Stored after the load, so the page made later can show it only if it reads the configuration
    // at that time or at the cancel.
    key("customOrder").setValue<std::string>("1,0");
    widget<QPushButton>("m_cancel")->click();
    dialog->showCPU(cpu(3));
    // shownTransitionPage() casts the current page, so position 3 has to be the one on show.
    ASSERT_EQ(transitions->currentIndex(), 3);
    EXPECT_EQ(shownTransitionPage()->orderText(), "Down");
    EXPECT_EQ(shownTransitionPage()->findChild<QSpinBox*>("m_delay")->value(), 700);
    EXPECT_EQ(shownTransitionPage()->customOrderText(), "1,0");
}

TEST_F(ConfigDialogTest, LockOutWhileRunsGo)
{
    build("vesk");
    dialog->show();
    // One digit for each button in the order listed, 1 for enabled; the last two are the CPU
    // saves, which also need a ticked CPU.
    auto enabled = [this] {
        std::string state;
        for (const char* name : {"m_cancel_2", "m_general_save", "m_general_saveExit", "m_cancel",
                                 "m_cpus_save", "m_cpus_saveExit"})
            state += widget<QPushButton>(name)->isEnabled() ? "1" : "0";
        return state;
    };
    EXPECT_EQ(enabled(), "111100");
    tree()->check(cpu(0));
    EXPECT_EQ(enabled(), "111111");

    // The core count runs 4, 2, 0 while the solo NB run starts before it reaches 0, so the lock
    // lasts until the last of the two ends.
    dialog->onCoresStarted(4);
    EXPECT_EQ(enabled(), "000000");
    dialog->onCoresStopped(2);
    EXPECT_EQ(enabled(), "000000");
    EXPECT_FALSE(dialog->close());
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    tree()->check(cpu(1)); // ticking while running leaves the CPU saves off
    EXPECT_EQ(enabled(), "000000");
    dialog->onSoloNBStarted();
    dialog->onCoresStopped(2);
    EXPECT_EQ(enabled(), "000000"); // the solo NB run holds the lock
    dialog->onSoloNBStopped();
    // CPUs 0 and 1 are still ticked, so the CPU saves come back with the rest.
    EXPECT_EQ(enabled(), "111111");
    dialog->onCoresStopped(1); // an extra stop leaves the counters at 0
    // The count goes 0, 1, 0: a counter that had dropped to -1 would be at -1 again after this
    // pair.
    dialog->onCoresStarted(1);
    dialog->onCoresStopped(1);
    EXPECT_EQ(enabled(), "111111");

    tree()->uncheckAll();
    EXPECT_EQ(enabled(), "111100");
    EXPECT_TRUE(dialog->close());
}

TEST_F(ConfigDialogTest, SelectingACoreSwitchesThePerCPUPages)
{
    build("vesk");
    dialog->showCPU(cpu(2));
    EXPECT_EQ(widget<QStackedWidget>("m_colorStack")->currentIndex(), 2);
    EXPECT_EQ(widget<QStackedWidget>("m_perCPUTransitionStack")->currentIndex(), 2);
    EXPECT_EQ(widget<QTabWidget>("m_tabs")->currentWidget()->objectName(), "cpu");
}

TEST_F(ConfigDialogTest, ChooseLogFileThroughTheFileSeam)
{
    build("vesk");
    std::vector<std::string> asked;
    QString answer = "/tmp/chosen.csv";
    // Takes the place of the file dialog. It holds references to asked and answer, so it is
    // removed before these locals end.
    MessageBoxes::setFileHandler([&](const MessageBoxes::FileRequest& request) {
        asked.push_back(request.caption.toStdString() + "|" + request.filter.toStdString());
        return answer;
    });
    widget<QPushButton>("m_general_chooseLogFile")->click();
    // A null string stands for a file dialog closed without a choice; the path from the first
    // click has to stay.
    answer = QString();
    widget<QPushButton>("m_general_chooseLogFile")->click();
    MessageBoxes::setFileHandler(MessageBoxes::FileHandler());

    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked.at(0), "Select Log File|Comma Separated Value (*.csv)");
    EXPECT_EQ(widget<QLineEdit>("m_general_logfile")->text(), "/tmp/chosen.csv");
}

} // namespace

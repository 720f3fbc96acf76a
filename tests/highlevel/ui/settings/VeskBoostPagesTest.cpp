// The Vesk boost pages in the settings dialog on the simulated machine: the node page over
// D18F4x15C of node 0, the per-CPU CpbDis page, their presence and the grid they reshape.

#include "app/Configuration.h"
#include "app/ConfigurationFile.h"
#include "app/FamilyFactory.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/CPUTreeSelector.h"
#include "highlevel/ui/mainwindow/PStateLabelController.h"
#include "highlevel/ui/mainwindow/PStateLabelsController.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "highlevel/ui/settings/NodeBoostConfigController.h"
#include "highlevel/ui/settings/NodeBoostConfigParam.h"
#include "highlevel/ui/settings/NodeBoostEditorVesk.h"
#include "highlevel/ui/settings/PerCPUBoostConfigController.h"
#include "highlevel/ui/settings/PerCPUBoostConfigParam.h"
#include "highlevel/ui/settings/PerCPUBoostEditorVesk.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTable.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "tests/highlevel/ui/sysinfo/UiTestMachine.h"
#include "tests/support/SimulatedPlatform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint16_t D18F4x15C = 0x15C;
constexpr uint32_t MSR_C001_0015 = 0xC0010015u;
// The CpbDis bit of MSRC001_0015, kept per CPU, unlike D18F4x15C, which belongs to a node.
constexpr uint64_t CPBDIS = 1ull << 25;

// Gives D18F4x15C the same value on the preset's nodes. lockMode sets how the simulated register
// treats the lock: "ignoreWrites" is used for a machine where setting it has no effect.
sim::Profile profileWith(const char* preset, uint32_t f4x15c, const char* lockMode = "normal")
{
    sim::Profile profile = sim::Profile::preset(preset);
    profile.setNodePciAll(4, D18F4x15C, f4x15c);
    profile.behaviour.insert("boostLock", lockMode);
    return profile;
}

// Owns a simulated machine, its P-state tables and a settings dialog over both. The dialog is
// handed plain pointers to the other two, so it must be the first to go whenever they are
// replaced.
class VeskBoostPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Configuration::resetForTesting();
        // The handler captures this fixture, so TearDown has to take it out again before the
        // fixture dies. It records each text and gives the default answer, which lets a test check
        // the message without a box waiting for input.
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes.push_back(request.text.toStdString());
            return MessageBoxes::defaultAnswer(request);
        });
    }
    void TearDown() override
    {
        dialog.reset();
        tables.reset();
        machine.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
        Configuration::resetForTesting();
    }
    // May be called several times in one test, as the table-driven tests do for each row. The old
    // dialog, tables and machine go in that order before the new machine is made. The list in
    // boxes is not emptied here, so messages add up over the rows.
    void build(const sim::Profile& profile)
    {
        dialog.reset();
        tables.reset();
        machine.reset();
        machine.reset(new UiTestMachine(profile));
        // The machine's own tables, as start-up builds them: the dialog's P-state page saves on them.
        CorePStateTableListFactoryParam param(&machine->accessor(), CorePStateTable::Msr, true, false);
        tables.reset(FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
            machine->accessor(), param));
        ASSERT_NE(tables, nullptr);
        dialog.reset(new ConfigController(&machine->accessor(), tables.get(), nullptr, nullptr));
        // Building the dialog reads and may write registers; clearing here means writesOf() and
        // nodesWritten() count only what the test itself causes.
        sim().clearTrace();
    }
    sim::Machine& sim() { return machine->machine(); }
    const CPU& cpu(int index) { return *machine->topology().cpus().at(index); }
    // Looks a child up by object name. It returns a value, so ASSERT_* can't be used; a missing
    // widget is reported with its name and null is handed back.
    template <class T>
    T* widget(const char* name)
    {
        T* found = dialog->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QComboBox* numBoostStates() { return widget<QComboBox>("m_NumBoostStatesCmb"); }
    QComboBox* boostSrc() { return widget<QComboBox>("m_BoostSrcCmb"); }
    // Reads the simulated register itself, past the dialog, so a test can tell what was written
    // from what is merely shown.
    uint32_t f4x15c(int node = 0) { return sim().peekNode(node, 4, D18F4x15C); }
    // Adds ticks to the CPU tree and presses Save. Ticks from an earlier call are not removed, and
    // the CPU being shown is not ticked by itself: the shown CPU and the ticked CPUs are separate
    // choices.
    void saveCPUs(std::initializer_list<int> ticked)
    {
        CPUTreeSelector* tree = widget<CPUTreeSelector>("m_cpuSelector");
        for (int index : ticked)
            tree->check(cpu(index));
        widget<QPushButton>("m_cpus_save")->click();
    }
    // Searches inside the per-CPU page and not the whole dialog, because a QTabWidget has a
    // QStackedWidget of its own that a wider search could return.
    QStackedWidget* cpuStack()
    {
        PerCPUBoostConfigController* page = dialog->findChild<PerCPUBoostConfigController*>();
        EXPECT_NE(nullptr, page);
        return page->findChild<QStackedWidget*>();
    }
    // Null when the stack's current page is not a Vesk editor.
    PerCPUBoostEditorVesk* shownCPUEditor() { return qobject_cast<PerCPUBoostEditorVesk*>(cpuStack()->currentWidget()); }
    // Counts writes on whatever CPU they happened, so 0 means that no CPU was touched.
    int writesOf(uint32_t msr)
    {
        int count = 0;
        for (const sim::TraceEntry& e : sim().trace())
            count += e.write && e.space == sim::Space::Msr && e.reg == msr ? 1 : 0;
        return count;
    }
    // One entry per write to D18F4x15C, in order and with repeats, including writes that left the
    // value unchanged.
    std::vector<int> nodesWritten()
    {
        std::vector<int> nodes;
        for (const sim::TraceEntry& e : sim().trace())
            if (e.write && e.space == sim::Space::Pci && e.function == 4 && e.reg == D18F4x15C)
                nodes.push_back(e.node);
        return nodes;
    }

    // Members are destroyed in reverse order of declaration, which would take the machine before
    // the tables. TearDown() and build() therefore reset the three by hand: dialog, tables,
    // machine.
    std::unique_ptr<CorePStateTable::CorePStateTableList> tables;
    std::unique_ptr<UiTestMachine> machine;
    std::unique_ptr<ConfigController> dialog;
    std::vector<std::string> boxes;
};

// The factories return null where a family has no such page, and both must agree on it for each
// preset.
TEST(VeskBoostPageFactories, PagesOnlyAtRevisionFour)
{
    struct Case
    {
        const char* preset;
        bool pages;
    };
    for (const Case& c : {Case{"vesk", true}, Case{"vesk-gfx", false}}) {
        SCOPED_TRACE(c.preset);
        Configuration::resetForTesting();
        SimulatedPlatform platform(c.preset);
        // Declared before the pages so that it is destroyed after them. A deleted child leaves its
        // parent's list; the other way round the parent would delete pages that the unique_ptrs
        // still own.
        QWidget parent;
        SystemAccessor* accessor = &platform.accessor();
        std::unique_ptr<NodeBoostConfigController> node(
            FamilyFactory<NodeBoostConfigController, NodeBoostConfigParam>::createForSystem(
                *accessor, NodeBoostConfigParam{accessor, &parent}));
        std::unique_ptr<PerCPUBoostConfigController> perCPU(
            FamilyFactory<PerCPUBoostConfigController, PerCPUBoostConfigParam>::createForSystem(
                *accessor, PerCPUBoostConfigParam{accessor, &parent}));
        EXPECT_EQ(c.pages, node != nullptr);
        EXPECT_EQ(c.pages, perCPU != nullptr);
    }
    Configuration::resetForTesting();
}

// Bit 2 holds NumBoostStates, bits 1:0 BoostSrc and bit 31 the lock. In the first row both boxes
// are set to item 0, yet 0x80000007 becomes 0x80000004: the lock guards bit 2 and only BoostSrc is
// cleared. In the last row 0x6 becomes 0x2, as bit 2 is cleared and the BoostSrc value 2 stays.
TEST_F(VeskBoostPages, NodePageShowsAndWritesNodeZero)
{
    struct Case
    {
        const char* name;
        uint32_t before;
        int numItem;      // -1: leave
        int srcItem;      // -1: leave
        uint32_t after;
        bool numEnabled;
        QString numShown;
        // The BoostSrc box has items for 0 and 3 only. A register holding 1 or 2 shows as index
        // -1, no selection, and a save must then keep those bits instead of forcing one of the
        // items.
        int srcShown;
    };
    const Case cases[] = {
        {"locked: only BoostSrc goes", 0x80000007u, 0, 0, 0x80000004u, false, "1", 0},
        {"unlocked: NumBoostStates 0 to 1", 0x00000003u, 1, -1, 0x00000007u, true, "1", 1},
        {"BoostSrc 3 to item 0", 0x00000007u, -1, 0, 0x00000004u, true, "1", 0},
        {"BoostSrc 1 kept", 0x00000005u, -1, -1, 0x00000005u, true, "1", -1},
        {"BoostSrc 2 kept", 0x00000006u, 0, -1, 0x00000002u, true, "0", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(profileWith("vesk", c.before));
        EXPECT_EQ(c.numEnabled, numBoostStates()->isEnabled());
        // isVisibleTo() asks whether the box would show if the dialog did. The dialog is not shown
        // here, so isVisible() would be false for any widget.
        EXPECT_FALSE(widget<QCheckBox>("m_BoostLockCheck")->isVisibleTo(dialog.get()));
        // A disabled combo box still accepts an index from code, so the locked row really leaves
        // "0" in the box, and the save has to ignore it and show "1" again.
        if (c.numItem >= 0)
            numBoostStates()->setCurrentIndex(c.numItem);
        if (c.srcItem >= 0)
            boostSrc()->setCurrentIndex(c.srcItem);
        saveCPUs({1});
        EXPECT_EQ(c.after, f4x15c());
        EXPECT_EQ(c.numShown, numBoostStates()->currentText());
        EXPECT_EQ(c.srcShown, boostSrc()->currentIndex());
        EXPECT_TRUE(boxes.empty());
    }
}

// The node page belongs to the machine and not to a CPU, so choosing another CPU must keep edits
// that are not yet saved. Only the cancel brings back the register's values, without writing any.
TEST_F(VeskBoostPages, CancelShowsTheRegisterAndCPUSelectionChangesNothing)
{
    build(profileWith("vesk", 0x00000007u));
    EXPECT_EQ("3 (Boosting enabled)", boostSrc()->currentText());
    numBoostStates()->setCurrentIndex(0);
    boostSrc()->setCurrentIndex(0);
    dialog->showCPU(cpu(2));
    EXPECT_EQ("0", numBoostStates()->currentText());
    EXPECT_EQ(0, boostSrc()->currentIndex());
    // Called by name through the meta-object system, so onCancel must stay a slot or invokable
    // method under this exact name; a renamed one fails at run time, not at compile time.
    QMetaObject::invokeMethod(dialog.get(), "onCancel");
    EXPECT_EQ("1", numBoostStates()->currentText());
    EXPECT_EQ("3 (Boosting enabled)", boostSrc()->currentText());
    EXPECT_EQ(0x7u, f4x15c());
}

// Four nodes start with four different values, so a copy of node 0's register to any of them would
// show. Node 0 goes from 0x4 to 0x7, since item 1 of BoostSrc stands for 3.
TEST_F(VeskBoostPages, OnlyNodeZeroIsEverWritten)
{
    sim::Profile profile = sim::Profile::preset("vesk-2node");
    const uint32_t values[] = {0x00000004u, 0x00000007u, 0x80000004u, 0x00000005u};
    const int nodes = 4;
    for (int node = 0; node < nodes; ++node)
        profile.setNodePci(node, 4, D18F4x15C, values[node]);
    build(profile);
    boostSrc()->setCurrentIndex(1);
    // Ticks the first and the last CPU, to show that the selection doesn't decide which node is
    // written.
    saveCPUs({0, int(machine->topology().cpus().size()) - 1});
    EXPECT_EQ(0x7u, f4x15c(0));
    for (int node = 1; node < nodes; ++node)
        EXPECT_EQ(values[node], f4x15c(node)) << node;
    // Comparing values can't reveal a write that stored what was already there; the trace can.
    for (int node : nodesWritten())
        EXPECT_EQ(0, node);
}

// The machine ignores the write of the lock bit. The save must notice, show one message and stop
// before the per-CPU page, although CpbDis was ticked as well. Afterwards the widgets show the
// register again: lock clear and NumBoostStates still open to change.
TEST_F(VeskBoostPages, RefusedLockStopsTheSaveAndShowsTheHardware)
{
    build(profileWith("vesk", 0x00000004u, "ignoreWrites"));
    widget<QCheckBox>("m_BoostLockCheck")->setChecked(true);
    shownCPUEditor()->findChild<QCheckBox*>("m_CpbDisCheck")->setChecked(true);
    saveCPUs({1});
    // ASSERT and not EXPECT, because the next line indexes the vector.
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Boost Lock could not be modified.", boxes[0]);
    EXPECT_EQ(0, writesOf(MSR_C001_0015));
    EXPECT_FALSE(widget<QCheckBox>("m_BoostLockCheck")->isChecked());
    EXPECT_TRUE(numBoostStates()->isEnabled());
    EXPECT_EQ(0x4u, f4x15c());
}

// The editor shown is only the source of the value, while the ticks are its targets. CPU 0 is
// edited but not ticked, so it keeps its register, and CPUs 1 and 3 receive the bit.
TEST_F(VeskBoostPages, ShownCPUsBoxGoesToTheTickedCPUs)
{
    build(sim::Profile::preset("vesk"));
    // CPU 0's value is the yardstick for the four CPUs compared below, which works as long as the
    // preset starts them equal.
    const uint64_t other = sim().peekMsr(cpu(0).processorIndex, MSR_C001_0015);
    dialog->showCPU(cpu(0));
    shownCPUEditor()->findChild<QCheckBox*>("m_CpbDisCheck")->setChecked(true);
    saveCPUs({1, 3});
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        const bool set = index == 1 || index == 3;
        EXPECT_EQ(set ? other | CPBDIS : other, sim().peekMsr(cpu(index).processorIndex, MSR_C001_0015));
        dialog->showCPU(cpu(index));
        EXPECT_EQ(set, shownCPUEditor()->findChild<QCheckBox*>("m_CpbDisCheck")->isChecked());
    }
    // A cancel drops a tick that was not saved.
    dialog->showCPU(cpu(2));
    shownCPUEditor()->findChild<QCheckBox*>("m_CpbDisCheck")->setChecked(true);
    QMetaObject::invokeMethod(dialog.get(), "onCancel");
    EXPECT_FALSE(shownCPUEditor()->findChild<QCheckBox*>("m_CpbDisCheck")->isChecked());
}

TEST_F(VeskBoostPages, EveryCPUOfTwoNodesHasItsOwnEditor)
{
    build(sim::Profile::preset("vesk-2node"));
    const CPUTopology::CPUs& cpus = machine->topology().cpus();
    ASSERT_GT(cpus.size(), 1u);
    const CPU* last = cpus.back();
    // Changes the register behind the dialog's back, after the editors have been filled. The
    // cancel that follows makes them read again, so the last CPU's box must come up ticked while
    // the first one's does not.
    sim().pokeMsr(last->processorIndex, MSR_C001_0015, sim().peekMsr(last->processorIndex, MSR_C001_0015) | CPBDIS);
    QMetaObject::invokeMethod(dialog.get(), "onCancel");
    EXPECT_EQ(int(cpus.size()), cpuStack()->count());
    dialog->showCPU(*cpus.front());
    QWidget* first = cpuStack()->currentWidget();
    EXPECT_FALSE(shownCPUEditor()->findChild<QCheckBox*>("m_CpbDisCheck")->isChecked());
    dialog->showCPU(*last);
    EXPECT_NE(first, cpuStack()->currentWidget());
    EXPECT_TRUE(shownCPUEditor()->findChild<QCheckBox*>("m_CpbDisCheck")->isChecked());
}

// The tab appears only when the machine has both boost pages. "Transition Settings" is expected on
// both presets, which shows that the tab widget was filled and that just the boost tab is absent.
TEST_F(VeskBoostPages, BoostTabOnlyWithBothPages)
{
    struct Case
    {
        const char* preset;
        bool boost;
    };
    for (const Case& c : {Case{"vesk", true}, Case{"vesk-gfx", false}}) {
        SCOPED_TRACE(c.preset);
        build(sim::Profile::preset(c.preset));
        QTabWidget* tabs = widget<QTabWidget>("m_cpu_tabs");
        std::vector<std::string> names;
        for (int i = 0; i < tabs->count(); ++i)
            names.push_back(tabs->tabText(i).toStdString());
        EXPECT_EQ(c.boost, std::find(names.begin(), names.end(), "Boost Configuration") != names.end());
        EXPECT_NE(std::find(names.begin(), names.end(), "Transition Settings"), names.end());
        EXPECT_EQ(c.boost, dialog->findChild<NodeBoostEditorVesk*>() != nullptr);
        EXPECT_EQ(c.boost, dialog->findChild<PerCPUBoostEditorVesk*>() != nullptr);
    }
}

// Takes the texts of the first label column only, one per row, so the size of the result is also
// the number of rows in the grid.
std::vector<QString> gridFrequencies(PStateTableController& table)
{
    std::vector<QString> texts;
    PStateLabelsController* labels = table.labelColumns().at(0);
    for (int i = 0; i < labels->rowCount(); ++i)
        texts.push_back(labels->label(i)->frequencyText());
    return texts;
}

// Follows one change through the program: the save writes the register, the dialog asks for a
// reload, and the grid loses its boost row. Loading a file saved beforehand then has to restore
// the register, the combo box and the row count.
TEST(VeskBoostPagesEndToEnd, NumBoostStatesReshapesTheGridAndAFileLoadTakesItBack)
{
    Configuration::resetForTesting();
    MessageBoxes::setHandler([](const MessageBoxes::Request& request) { return MessageBoxes::defaultAnswer(request); });
    QTemporaryDir dir;
    const QString path = dir.filePath("boost.xml");
    {
        GridTestMachine machine("vesk");
        PStateTableController& table = machine.table();
        // Stops the periodic refresh so that the grid changes only through the steps below.
        table.updateTimer().stop();
        ConfigController* dialog = table.configController();
        ASSERT_NE(nullptr, dialog);
        // Saved before the edit, so the file holds the preset's boost setting that the load later
        // brings back.
        ConfigurationFile().save(path);
        const size_t rowsBefore = gridFrequencies(table).size();
        std::vector<int> reload;
        QObject::connect(dialog, &ConfigController::reloadPStates,
                         [&reload](CorePStateTable::Source source) { reload.push_back(int(source)); });

        dialog->findChild<QComboBox*>("m_NumBoostStatesCmb")->setCurrentText("0");
        dialog->findChild<CPUTreeSelector*>("m_cpuSelector")->check(*machine.accessor().topology()->cpus().at(0));
        dialog->findChild<QPushButton*>("m_cpus_save")->click();

        // Exactly one reload, and from the MSRs: comparing the whole vector catches a second
        // signal as well as a wrong source.
        EXPECT_EQ(std::vector<int>{int(CorePStateTable::Msr)}, reload);
        EXPECT_EQ(0u, machine.machine().peekNode(0, 4, D18F4x15C) & 0x4u);
        const std::vector<QString> expected = {"3400 MHz", "2800 MHz", "2100 MHz", "1600 MHz", "800 MHz"};
        EXPECT_EQ(expected, gridFrequencies(table));

        ConfigurationFile file;
        // Loading alone is not enough. commit() applies the file's settings, and onConfigLoaded()
        // then makes the window take them up.
        ASSERT_TRUE(file.load(path, false));
        file.commit();
        table.onConfigLoaded();
        EXPECT_EQ(0x4u, machine.machine().peekNode(0, 4, D18F4x15C) & 0x4u);
        EXPECT_EQ("1", dialog->findChild<QComboBox*>("m_NumBoostStatesCmb")->currentText());
        EXPECT_EQ(rowsBefore, gridFrequencies(table).size());
    }
    MessageBoxes::setHandler(MessageBoxes::Handler());
    Configuration::resetForTesting();
}

} // namespace

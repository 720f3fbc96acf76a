// The Cadi boost pages in the settings dialog on the simulated two-node machine: one node
// editor per node over D18F4x15C, D18F4x110 and D18F4x16C, saved to the node of every ticked
// CPU, and the per-CPU CpbDis page keyed by node and core.

#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/CPUTreeSelector.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "highlevel/ui/settings/NodeBoostConfigControllerCadi.h"
#include "highlevel/ui/settings/NodeBoostEditorCadi.h"
#include "highlevel/ui/settings/PerCPUBoostConfigControllerCadi.h"
#include "highlevel/ui/settings/PerCPUBoostEditorCadi.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTable.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "tests/highlevel/ui/sysinfo/UiTestMachine.h"
#include "tests/support/ConnectWarningFilter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QValidator>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// These three registers sit in PCI function 4 and exist once per node, so they are read and
// written with a node number. C001_0015 is read and written per CPU instead.
constexpr uint16_t D18F4x110 = 0x110;
constexpr uint16_t D18F4x15C = 0x15C;
constexpr uint16_t D18F4x16C = 0x16C;
constexpr uint32_t MSR_C001_0015 = 0xC0010015u;
constexpr uint64_t CPBDIS = 1ull << 25;
// The lock is bit 31 of D18F4x15C and FastCSampleTimer is bit 12 of D18F4x110, directly above the
// 12 bits of CSampleTimer.
constexpr uint32_t LOCK = 1u << 31;
constexpr uint32_t FAST_CSAMPLE_TIMER = 1u << 12;
// CPUs 0 to 7 belong to node 0; CPU 8 is core 0 of node 1.
constexpr int NODE1_FIRST_CPU = 8;

// The fields of the three registers, as the editor offers them.
struct Fields
{
    // The order counts, because the tests fill this struct by position. {2, 1, 3, 300, 7, 4, 5,
    // false} means TdpLimitPState 2, BoostSrc 1, NumBoostStates 3, CSampleTimer 300, MinResTimer
    // 7, CStateCnt 4 and CStateBoost 5 with ApmMasterEn off.
    unsigned int tdpLimitPState, boostSrc, numBoostStates, cSampleTimer, minResTimer, cStateCnt, cStateBoost;
    bool apmMasterEn;
};

// PRESET gives 2 << 2 | 3 = 0xB, and 0x8000000B on a locked node. Values are not masked, so a
// field that is too large would spill into its neighbour.
uint32_t f15c(const Fields& f, bool lock)
{
    return (lock ? LOCK : 0u) | (f.tdpLimitPState << 28) | (f.apmMasterEn ? 1u << 7 : 0u) | (f.numBoostStates << 2) |
           f.boostSrc;
}
// PRESET gives 20 << 13 | 100 = 0x28064, or 0x29064 with the fast bit. A CSampleTimer above 4095
// would run into that bit.
uint32_t f110(const Fields& f, bool fast)
{
    return (f.minResTimer << 13) | (fast ? FAST_CSAMPLE_TIMER : 0u) | f.cSampleTimer;
}
// PRESET gives 0x200 | 0x40 | 0x4 = 0x244. Bit 2 is not one of the Fields and is expected to stay
// set through each save.
uint32_t f16c(const Fields& f)
{
    return (f.cStateCnt << 9) | (f.cStateBoost << 6) | (1u << 2);
}

// The node registers of the preset, each node's with its own lock and FastCSampleTimer.
const Fields PRESET = {0, 3, 2, 100, 20, 1, 1, false};

// D18F4x16C is left as the preset has it. By default the fast bit differs between the nodes, so a
// save that copied the whole of D18F4x110 from one node to the other would be noticed.
sim::Profile twoNodes(bool lock0, bool lock1, bool fast0 = false, bool fast1 = true)
{
    sim::Profile profile = sim::Profile::preset("cadi-2node");
    profile.setNodePci(0, 4, D18F4x15C, f15c(PRESET, lock0));
    profile.setNodePci(1, 4, D18F4x15C, f15c(PRESET, lock1));
    profile.setNodePci(0, 4, D18F4x110, f110(PRESET, fast0));
    profile.setNodePci(1, 4, D18F4x110, f110(PRESET, fast1));
    return profile;
}

// Runs the settings dialog on a simulated machine. A test calls build first, since the helpers
// below reach through the dialog and the machine it creates; the editors are then found by type
// and their widgets by object name.
class CadiBoostPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Configuration::resetForTesting();
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes.push_back(request.text.toStdString());
            return MessageBoxes::defaultAnswer(request);
        });
    }
    void TearDown() override
    {
        // The dialog goes before the machine because it was given a pointer to that machine's
        // accessor.
        dialog.reset();
        machine.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
        Configuration::resetForTesting();
    }
    // May be called several times in one test. The old objects are dropped in order of use, dialog
    // first and machine last, and boxes and trace start empty. Editor and widget pointers taken
    // before the call are dangling afterwards.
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
        sim().clearTrace();
    }
    sim::Machine& sim() { return machine->machine(); }
    const CPU& cpu(int index) { return *machine->topology().cpus().at(index); }
    NodeBoostConfigControllerCadi* nodePage() { return dialog->findChild<NodeBoostConfigControllerCadi*>(); }
    PerCPUBoostConfigControllerCadi* cpuPage() { return dialog->findChild<PerCPUBoostConfigControllerCadi*>(); }
    // The editor on top of the stack, which is the one whose values a save hands out.
    NodeBoostEditorCadi* shownNodeEditor()
    {
        return qobject_cast<NodeBoostEditorCadi*>(nodePage()->findChild<QStackedWidget*>()->currentWidget());
    }
    // Finds a node's editor whether or not it is the one shown, so a test can look at both nodes
    // without switching between them.
    NodeBoostEditorCadi* nodeEditor(int node)
    {
        for (NodeBoostEditorCadi* editor : nodePage()->findChildren<NodeBoostEditorCadi*>())
            if (editor->nodeId() == node)
                return editor;
        ADD_FAILURE() << "no editor of node " << node;
        return nullptr;
    }
    PerCPUBoostEditorCadi* shownCPUEditor()
    {
        return qobject_cast<PerCPUBoostEditorCadi*>(cpuPage()->findChild<QStackedWidget*>()->currentWidget());
    }
    // A wrong widget name is recorded as a failure that gives the name. EXPECT is used because
    // ASSERT cannot stand in a function that returns a value.
    template <class T>
    static T* in(QWidget* editor, const char* name)
    {
        T* found = editor->findChild<T*>(name);
        EXPECT_NE(nullptr, found) << name;
        return found;
    }
    // Shows the fields in the editor as a user would choose them.
    static void enter(NodeBoostEditorCadi* editor, const Fields& f)
    {
        // Combo boxes take the field value as index, so this relies on entry n standing for value
        // n. The lines are filled with setText, which the validator does not hold back.
        in<QComboBox>(editor, "cmbTdpLimitPState")->setCurrentIndex(int(f.tdpLimitPState));
        in<QComboBox>(editor, "cmbBoostSrc")->setCurrentIndex(int(f.boostSrc));
        in<QComboBox>(editor, "cmbNumBoostStates")->setCurrentIndex(int(f.numBoostStates));
        in<QLineEdit>(editor, "lnCSampleTimer")->setText(QString::number(f.cSampleTimer));
        in<QLineEdit>(editor, "lineMinResTimer")->setText(QString::number(f.minResTimer));
        in<QComboBox>(editor, "cmbCStateCnt")->setCurrentIndex(int(f.cStateCnt));
        in<QComboBox>(editor, "cmbCStateBoost")->setCurrentIndex(int(f.cStateBoost));
        in<QCheckBox>(editor, "chkApmMasterEn")->setChecked(f.apmMasterEn);
    }
    uint32_t reg(int node, uint16_t offset) { return sim().peekNode(node, 4, offset); }
    // The click runs the save before it returns, so the registers can be read straight after this
    // call. Ticks are added to those already in the tree.
    void saveCPUs(std::initializer_list<int> ticked)
    {
        CPUTreeSelector* tree = dialog->findChild<CPUTreeSelector*>("m_cpuSelector");
        for (int index : ticked)
            tree->check(cpu(index));
        dialog->findChild<QPushButton*>("m_cpus_save")->click();
    }
    // Called by name through the meta-object system, so renaming the slot would still compile and
    // only fail when the test runs.
    void cancel() { QMetaObject::invokeMethod(dialog.get(), "onCancel"); }

    ConnectWarningFilter connectWarnings;
    // The machine's own tables: the dialog's P-state page edits them.
    std::unique_ptr<CorePStateTable::CorePStateTableList> tables;
    // Declared after the tables and before the dialog: members are destroyed in reverse order, so
    // the dialog goes first here too.
    std::unique_ptr<UiTestMachine> machine;
    std::unique_ptr<ConfigController> dialog;
    std::vector<std::string> boxes;
};

TEST_F(CadiBoostPages, TheShownNodesValuesGoToTheNodesOfTheTickedCPUs)
{
    // Differs from PRESET in each field but apmMasterEn, so a field that was not written shows up
    // in the register comparison.
    const Fields chosen = {2, 1, 3, 300, 7, 4, 5, false};
    struct Case
    {
        const char* name;
        bool lock0, lock1;
        int shown;                 // the node whose editor is filled
        std::vector<int> ticked;   // CPUs
        // A node counts as changed when at least one of its CPUs is ticked, whichever node is
        // shown.
        std::vector<bool> changed; // per node
    };
    const Case cases[] = {
        {"both nodes, node 1 unlocked", false, false, 0, {0, NODE1_FIRST_CPU}, {true, true}},
        {"both nodes, node 1 locked", false, true, 0, {1, NODE1_FIRST_CPU + 3}, {true, true}},
        {"both nodes, node 0 locked, node 1 shown", true, false, 1, {2, NODE1_FIRST_CPU}, {true, true}},
        {"node 1 only, node 0 shown", false, false, 0, {NODE1_FIRST_CPU, NODE1_FIRST_CPU + 1}, {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(twoNodes(c.lock0, c.lock1));
        const bool locks[] = {c.lock0, c.lock1};
        // Decides whose editor is filled and therefore whose values are saved; the ticks decide
        // only where they go.
        dialog->showCPU(cpu(c.shown == 0 ? 0 : NODE1_FIRST_CPU));
        ASSERT_EQ(c.shown, shownNodeEditor()->nodeId());
        enter(shownNodeEditor(), chosen);
        std::vector<int> ticked = c.ticked;
        CPUTreeSelector* tree = dialog->findChild<CPUTreeSelector*>("m_cpuSelector");
        for (int index : ticked)
            tree->check(cpu(index));
        dialog->findChild<QPushButton*>("m_cpus_save")->click();
        EXPECT_TRUE(boxes.empty());
        for (int node = 0; node < 2; ++node) {
            SCOPED_TRACE(node);
            Fields expected = c.changed[size_t(node)] ? chosen : PRESET;
            // A locked node keeps its own NumBoostStates and MinResTimer and takes the remaining
            // fields from the shown editor. In the second case node 1 thus ends with 0xA0000009 in
            // D18F4x15C, with NumBoostStates still 2, and with 0x2912C in D18F4x110, with
            // MinResTimer still 20 and CSampleTimer 300.
            if (c.changed[size_t(node)] && locks[node]) {
                expected.numBoostStates = PRESET.numBoostStates;
                expected.minResTimer = PRESET.minResTimer;
            }
            EXPECT_EQ(f15c(expected, locks[node]), reg(node, D18F4x15C));
            // The fast bit is expected where twoNodes put it, on node 1 only, whatever node the
            // values came from.
            EXPECT_EQ(f110(expected, node == 1), reg(node, D18F4x110));
            EXPECT_EQ(f16c(expected), reg(node, D18F4x16C));
            // The editor shows what the registers took.
            EXPECT_EQ(QString::number(expected.cSampleTimer),
                      in<QLineEdit>(nodeEditor(node), "lnCSampleTimer")->text());
            // On a locked node this is the value it kept, not the one that was chosen in the shown
            // editor.
            EXPECT_EQ(int(expected.numBoostStates),
                      in<QComboBox>(nodeEditor(node), "cmbNumBoostStates")->currentIndex());
        }
    }
}

// A locked and an unlocked node stand side by side in one dialog, so each editor has to follow the
// lock of its own node.
TEST_F(CadiBoostPages, TheLockLabelAndTheLockedWidgets)
{
    build(twoNodes(true, false));
    struct Expect
    {
        int node;
        const char* label;
        bool locked;
    };
    for (const Expect& e : {Expect{0, "Boost Lock Enabled", true}, Expect{1, "Boost Lock Disabled", false}}) {
        SCOPED_TRACE(e.node);
        NodeBoostEditorCadi* editor = nodeEditor(e.node);
        EXPECT_EQ(e.label, in<QLabel>(editor, "m_boostLockLbl")->text().toStdString());
        EXPECT_EQ(!e.locked, in<QComboBox>(editor, "cmbNumBoostStates")->isEnabled());
        EXPECT_EQ(!e.locked, in<QLineEdit>(editor, "lineMinResTimer")->isEnabled());
        EXPECT_EQ(!e.locked, in<QComboBox>(editor, "cmbCStateCnt")->isEnabled());
        // BoostSrc and CSampleTimer stay editable in spite of the lock.
        EXPECT_TRUE(in<QComboBox>(editor, "cmbBoostSrc")->isEnabled());
        EXPECT_TRUE(in<QLineEdit>(editor, "lnCSampleTimer")->isEnabled());
        // The dialog is never shown in this test, so isVisible() would be false for each widget.
        // isVisibleTo asks whether the widget would appear if the editor did.
        EXPECT_FALSE(in<QCheckBox>(editor, "checkFastCSampleTimer")->isVisibleTo(editor));
        EXPECT_FALSE(in<QCheckBox>(editor, "checkTdpLimitEn")->isVisibleTo(editor));
        EXPECT_TRUE(in<QGroupBox>(editor, "grp15C")->isVisibleTo(editor));
        // ApmMasterEn disables NumBoostStates; only an unlocked node enables it again.
        QCheckBox* apm = in<QCheckBox>(editor, "chkApmMasterEn");
        apm->setChecked(true);
        EXPECT_FALSE(in<QComboBox>(editor, "cmbNumBoostStates")->isEnabled());
        apm->setChecked(false);
        // On the locked node the combo box has to stay disabled even though ApmMasterEn, the other
        // reason for it, is gone.
        EXPECT_EQ(!e.locked, in<QComboBox>(editor, "cmbNumBoostStates")->isEnabled());
    }
    // ApmMasterEn set in the register: disabled after the load.
    sim().pokeNode(1, 4, D18F4x15C, f15c(PRESET, false) | (1u << 7));
    // The register was changed behind the dialog's back; cancelling makes the editors read it
    // again.
    cancel();
    EXPECT_TRUE(in<QCheckBox>(nodeEditor(1), "chkApmMasterEn")->isChecked());
    EXPECT_FALSE(in<QComboBox>(nodeEditor(1), "cmbNumBoostStates")->isEnabled());
}

// The editor hides this bit, so a save has to take it from each target node's own register. The
// two nodes start with opposite bits, and the loop swaps them to cover both directions.
TEST_F(CadiBoostPages, FastCSampleTimerOfEveryNodeSurvivesASave)
{
    for (bool fast0 : {false, true}) {
        SCOPED_TRACE(fast0);
        build(twoNodes(false, false, fast0, !fast0));
        // Only CSampleTimer differs from PRESET, which is enough to make the save rewrite
        // D18F4x110.
        enter(nodeEditor(0), Fields{0, 3, 2, 200, 20, 1, 1, false});
        saveCPUs({0, NODE1_FIRST_CPU});
        EXPECT_EQ(fast0, (reg(0, D18F4x110) & FAST_CSAMPLE_TIMER) != 0);
        EXPECT_EQ(!fast0, (reg(1, D18F4x110) & FAST_CSAMPLE_TIMER) != 0);
        // Shows that node 1 really took the value entered for node 0; otherwise an unchanged fast
        // bit would say nothing.
        EXPECT_EQ(200u, reg(1, D18F4x110) & 0xFFFu);
    }
}

TEST_F(CadiBoostPages, TheLinesTakeOnlyNumbersTheirFieldsHold)
{
    build(twoNodes(false, false));
    NodeBoostEditorCadi* editor = nodeEditor(0);
    QLineEdit* cSample = in<QLineEdit>(editor, "lnCSampleTimer");
    QLineEdit* minRes = in<QLineEdit>(editor, "lineMinResTimer");
    struct Case
    {
        QLineEdit* line;
        const char* text;
        bool acceptable;
    };
    // The limits follow from the field widths: 12 bits hold up to 4095 and 8 bits up to 255.
    const Case validation[] = {
        {cSample, "5000", false}, {cSample, "abc", false}, {cSample, "4095", true}, {cSample, "-1", false},
        {minRes, "300", false},   {minRes, "abc", false},  {minRes, "255", true},   {minRes, "", false},
    };
    for (const Case& c : validation) {
        SCOPED_TRACE(c.text);
        QString text = c.text;
        int position = 0;
        // validate takes both arguments by non-const reference, hence the local copies. An
        // Intermediate result, input that might still become valid, counts as not acceptable.
        EXPECT_EQ(c.acceptable, c.line->validator()->validate(text, position) == QValidator::Acceptable);
    }
    // A line without an acceptable number leaves the field as the model holds it.
    struct Save
    {
        const char* cSample;
        const char* minRes;
        unsigned int cSampleWritten, minResWritten;
    };
    // The first three rows must leave the preset's 100 and 20 in place. The others reach the
    // largest values of both fields and show that a group separator is read as part of the number,
    // so "1,000" becomes 1000.
    const Save saves[] = {
        {"", "", 100, 20},         {"5000", "300", 100, 20},  {"abc", "x", 100, 20},
        {"4095", "255", 4095, 255}, {"1,000", "255", 1000, 255}, {"4,095", "255", 4095, 255}};
    for (const Save& s : saves) {
        SCOPED_TRACE(std::string(s.cSample) + " / " + s.minRes);
        // A new machine for each row, so that no row starts from the values of the one before. The
        // line pointers taken above belong to the first build and may not be used here.
        build(twoNodes(false, false));
        editor = nodeEditor(0);
        in<QLineEdit>(editor, "lnCSampleTimer")->setText(s.cSample);
        in<QLineEdit>(editor, "lineMinResTimer")->setText(s.minRes);
        saveCPUs({0});
        EXPECT_EQ(s.cSampleWritten, reg(0, D18F4x110) & 0xFFFu);
        EXPECT_EQ(s.minResWritten, (reg(0, D18F4x110) >> 13) & 0xFFu);
        // The line is refreshed with what was written: "5000" turns back into "100", and "1,000"
        // is shown as "1000".
        EXPECT_EQ(QString::number(s.cSampleWritten), in<QLineEdit>(editor, "lnCSampleTimer")->text());
    }
}

// Both editors get edits, each with its own values, so restoring just the shown node or mixing up
// the two would be caught.
TEST_F(CadiBoostPages, CancelRestoresEveryNode)
{
    build(twoNodes(false, true));
    enter(nodeEditor(0), Fields{1, 0, 5, 10, 3, 6, 2, true});
    enter(nodeEditor(1), Fields{4, 2, 1, 11, 4, 7, 3, false});
    cancel();
    for (int node = 0; node < 2; ++node) {
        SCOPED_TRACE(node);
        NodeBoostEditorCadi* editor = nodeEditor(node);
        EXPECT_EQ(int(PRESET.boostSrc), in<QComboBox>(editor, "cmbBoostSrc")->currentIndex());
        EXPECT_EQ(int(PRESET.numBoostStates), in<QComboBox>(editor, "cmbNumBoostStates")->currentIndex());
        EXPECT_EQ(int(PRESET.cStateCnt), in<QComboBox>(editor, "cmbCStateCnt")->currentIndex());
        EXPECT_EQ("100", in<QLineEdit>(editor, "lnCSampleTimer")->text().toStdString());
        EXPECT_EQ("20", in<QLineEdit>(editor, "lineMinResTimer")->text().toStdString());
        EXPECT_FALSE(in<QCheckBox>(editor, "chkApmMasterEn")->isChecked());
    }
    // The edits never reached the hardware: the register still reads 0xB.
    EXPECT_EQ(f15c(PRESET, false), reg(0, D18F4x15C));
}

TEST_F(CadiBoostPages, SelectingACPUShowsItsNodesEditorAndItsOwnCpbDis)
{
    build(twoNodes(false, false));
    const CPUTopology::CPUs& cpus = machine->topology().cpus();
    // CpbDis is a setting of each CPU, so this stack has one page per CPU, while the node page has
    // one per node.
    EXPECT_EQ(int(cpus.size()), cpuPage()->findChild<QStackedWidget*>()->count());
    EXPECT_EQ(0, shownNodeEditor()->nodeId());
    // Core 0 of node 1 shares its core number with CPU 0 but has its own editor.
    sim().pokeMsr(cpu(NODE1_FIRST_CPU).processorIndex, MSR_C001_0015,
                  sim().peekMsr(cpu(NODE1_FIRST_CPU).processorIndex, MSR_C001_0015) | CPBDIS);
    // The poke went past the dialog, so the editors have to be reloaded before CPU 8 can show its
    // bit.
    cancel();
    dialog->showCPU(cpu(0));
    PerCPUBoostEditorCadi* first = shownCPUEditor();
    EXPECT_FALSE(in<QCheckBox>(first, "m_CpbDisCheck")->isChecked());
    dialog->showCPU(cpu(NODE1_FIRST_CPU));
    EXPECT_EQ(1, shownNodeEditor()->nodeId());
    EXPECT_NE(first, shownCPUEditor());
    EXPECT_TRUE(in<QCheckBox>(shownCPUEditor(), "m_CpbDisCheck")->isChecked());
    // Two CPUs of one node show the same editor with the same edits.
    in<QComboBox>(shownNodeEditor(), "cmbBoostSrc")->setCurrentIndex(1);
    // Kept in order to compare the object itself: CPU 13 must bring up this very editor, with the
    // unsaved BoostSrc still in it.
    NodeBoostEditorCadi* editor = shownNodeEditor();
    dialog->showCPU(cpu(NODE1_FIRST_CPU + 5));
    EXPECT_EQ(editor, shownNodeEditor());
    EXPECT_EQ(1, in<QComboBox>(shownNodeEditor(), "cmbBoostSrc")->currentIndex());

    // The shown CPU's CpbDis goes to the ticked CPUs of both nodes.
    dialog->showCPU(cpu(NODE1_FIRST_CPU));
    // Records the CPU numbers the node page passes along with its saveCPUs signal. They have to be
    // the ticked CPUs 3 and 11, not the shown CPU 8.
    std::vector<int> handedOn;
    QObject::connect(nodePage(), &NodeBoostConfigControllerCadi::saveCPUs, dialog.get(),
                     [&handedOn](CPUTopology::CPUs& cpus) {
                         for (const CPU* cpu : cpus)
                             handedOn.push_back(cpu->processorIndex);
                     });
    saveCPUs({3, NODE1_FIRST_CPU + 3});
    EXPECT_EQ((std::vector<int>{3, NODE1_FIRST_CPU + 3}), handedOn);
    // CPUs 3 and 11 get the bit from the editor of CPU 8, which had it from the poke. CPU 0 was
    // neither poked nor ticked and must stay clear.
    for (int index : {3, NODE1_FIRST_CPU + 3, NODE1_FIRST_CPU})
        EXPECT_TRUE(sim().peekMsr(cpu(index).processorIndex, MSR_C001_0015) & CPBDIS) << index;
    EXPECT_FALSE(sim().peekMsr(cpu(0).processorIndex, MSR_C001_0015) & CPBDIS);
}

TEST_F(CadiBoostPages, TheBoostTabHasBothPages)
{
    build(twoNodes(false, false));
    QTabWidget* tabs = dialog->findChild<QTabWidget*>("m_cpu_tabs");
    bool found = false;
    // Looks for the tab by its title, so its position among the others does not matter.
    for (int i = 0; i < tabs->count(); ++i)
        found = found || tabs->tabText(i) == "Boost Configuration";
    EXPECT_TRUE(found);
    ASSERT_NE(nullptr, nodePage());
    ASSERT_NE(nullptr, cpuPage());
    EXPECT_EQ(2, nodePage()->findChildren<NodeBoostEditorCadi*>().size());
    // Cadi has no boost mode: the page never tells a lock or a mode.
    QSignalSpy lock(nodePage(), SIGNAL(boostLock(bool)));
    QSignalSpy mode(nodePage(), SIGNAL(AutoMode(bool)));
    QSignalSpy modeSet(nodePage(), SIGNAL(AutoModeSet(bool)));
    // Saving and cancelling are the two actions that could make the page speak up, so both run
    // before the signals are counted.
    saveCPUs({0});
    cancel();
    // Counts cannot be negative, so a sum of zero means that none of the three signals was sent.
    EXPECT_EQ(0, lock.count() + mode.count() + modeSet.count());
}

// As a user would: change node 1's CSampleTimer, tick a CPU of node 1, save, close the dialog
// and open it again.
TEST(CadiBoostPagesEndToEnd, NodeOnesCSampleTimerShowsWhenTheDialogOpensAgain)
{
    ConnectWarningFilter connectWarnings;
    std::vector<std::string> boxes;
    // The handler refers to the local vector, so it has to be taken out again before this function
    // returns.
    MessageBoxes::setHandler([&boxes](const MessageBoxes::Request& request) {
        boxes.push_back(request.text.toStdString());
        return MessageBoxes::defaultAnswer(request);
    });
    Configuration::resetForTesting();
    {
        // Lives in a block of its own, so that the machine with its dialog is gone before the
        // handler and the configuration are reset.
        GridTestMachine machine("cadi-2node");
        PStateTableController& table = machine.table();
        table.updateTimer().stop();
        ConfigController* dialog = table.configController();
        // CPU 10, the third core of node 1; any CPU of that node would bring up the same node
        // editor.
        const CPU& cpu = *machine.accessor().topology()->cpus().at(NODE1_FIRST_CPU + 2);
        dialog->showCPU(cpu);
        NodeBoostConfigControllerCadi* page = dialog->findChild<NodeBoostConfigControllerCadi*>();
        ASSERT_NE(nullptr, page);
        // Looks up the line anew on each call, because showing a CPU may put another editor on top
        // of the stack.
        auto shownLine = [page]() {
            return page->findChild<QStackedWidget*>()->currentWidget()->findChild<QLineEdit*>("lnCSampleTimer");
        };
        shownLine()->setText("300");
        dialog->findChild<CPUTreeSelector*>("m_cpuSelector")->check(cpu);
        dialog->findChild<QPushButton*>("m_cpus_save")->click();
        // The dialog is hidden and shown again, not rebuilt, so what it displays afterwards must
        // agree with the saved value.
        dialog->hide();
        dialog->showCPU(cpu);
        EXPECT_EQ("300", shownLine()->text().toStdString());
        EXPECT_EQ(300u, machine.machine().peekNode(1, 4, D18F4x110) & 0xFFFu);
        // No CPU of node 0 was ticked, so its timer keeps the preset's 100.
        EXPECT_EQ(100u, machine.machine().peekNode(0, 4, D18F4x110) & 0xFFFu);
        dialog->hide();
    }
    EXPECT_TRUE(boxes.empty());
    MessageBoxes::setHandler(MessageBoxes::Handler());
    Configuration::resetForTesting();
}

} // namespace

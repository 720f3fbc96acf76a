/*
 * Builds the P-state table on simulated machines and checks the extra row that a node gets for bit
 * 62 of MSR C001_001F. The tests cover where the row sits in the grid, how its button follows the
 * registers, and how dwell times travel from the configuration to the node's thread. Register
 * values are poked straight into the machine, and its trace then shows whether the interface wrote
 * anything. Tests that look at a row first stop the table's update timer, so the button changes
 * only through the calls the test makes. The configuration is a shared singleton, hence the reset
 * around every test.
 */
#include "app/Configuration.h"
#include "app/ConfigurationFile.h"
#include "highlevel/ui/mainwindow/AuxiliaryRow.h"
#include "highlevel/ui/mainwindow/CoreController.h"
#include "highlevel/ui/mainwindow/CoreLabel.h"
#include "highlevel/ui/mainwindow/GfxNbPstateDisButton.h"
#include "highlevel/ui/mainwindow/GfxNbPstateDisController.h"
#include "highlevel/ui/mainwindow/PStateLabelsController.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "transition/GfxNbPstateDisTransitionThread.h"
#include "transition/PStateOrderedSet.h"
#include "transition/SystemTransitioner.h"

#include <QGridLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t MSR_C001_001F = 0xC001001Fu;
constexpr uint32_t MSR_C001_0071 = 0xC0010071u;
// The literal has to be 64 bits wide, because shifting a 32-bit int by 62 is undefined.
constexpr uint64_t GFXNBPSTATEDIS = 1ull << 62;
constexpr uint64_t BIT22 = 1ull << 22;

struct Position
{
    // These defaults survive when a widget is not in the grid, and -1 can never equal a real row
    // or column, so a missing widget fails the comparison.
    int row = -1;
    int column = -1;
    int rowSpan = 0;
    int columnSpan = 0;
};

Position positionOf(QGridLayout* grid, QWidget* widget)
{
    Position p;
    const int index = grid->indexOf(widget);
    if (index >= 0)
        grid->getItemPosition(index, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
    return p;
}

QList<GfxNbPstateDisController*> rowsOf(PStateTableController& table)
{
    // The search is recursive and follows the object tree, so callers must not read the list index
    // as a node number; rowOfNode() sorts for that.
    return table.findChildren<GfxNbPstateDisController*>();
}

// Sets the setting (and C001_0071 bit 22) on the first CPU of a node of four CPUs.
void setStatus(sim::Machine& machine, int node, bool set, bool bit22)
{
    // Node 1 maps to CPU 4, the first of CPUs 4 to 7.
    const int cpu = node * 4;
    uint64_t cfg = machine.peekMsr(cpu, MSR_C001_001F);
    // The old value is read first so that only bit 62 changes and the rest of the register keeps
    // its preset content.
    machine.pokeMsr(cpu, MSR_C001_001F, set ? cfg | GFXNBPSTATEDIS : cfg & ~GFXNBPSTATEDIS);
    uint64_t status = machine.peekMsr(cpu, MSR_C001_0071);
    machine.pokeMsr(cpu, MSR_C001_0071, bit22 ? status | BIT22 : status & ~BIT22);
}

class GfxNbPstateDisRows : public ::testing::Test
{
protected:
    void SetUp() override { Configuration::resetForTesting(); }
    void TearDown() override { Configuration::resetForTesting(); }
};

TEST_F(GfxNbPstateDisRows, NoRowsWithoutTheSetting)
{
    // The other families register no auxiliary-row factory (the registry test shows it).
    for (const char* preset : {"vesk", "vesk-2node"}) {
        Configuration::resetForTesting();
        // The machine lives for one pass of the loop, so the table of one preset is gone before
        // the next is built.
        GridTestMachine machine{QString(preset)};
        PStateTableController& table = machine.table();
        EXPECT_TRUE(rowsOf(table).isEmpty()) << preset;
        EXPECT_TRUE(table.findChildren<AuxiliaryRow*>().isEmpty()) << preset;
        for (PStateLabelsController* labels : table.labelColumns())
            for (int kind = 0; kind < 4; ++kind)
                EXPECT_EQ(nullptr, labels->auxRowLabel(kind)) << preset;
    }
}

TEST_F(GfxNbPstateDisRows, OneRowPerNodeAtTheKindTwoRowOfItsFirstCore)
{
    GridTestMachine machine("vesk-gfx-2node");
    PStateTableController& table = machine.table();
    table.updateTimer().stop();
    QGridLayout* grid = table.coreGrid();
    // The row number depends on how many P-states the table lists, so it is computed: three
    // P-states would put the auxiliary row at 3 + 3 = 6.
    const int n = static_cast<int>(table.systemTransitioner()->pstateOrder()->size());
    const QList<GfxNbPstateDisController*> rows = rowsOf(table);
    ASSERT_EQ(2, rows.size());
    ASSERT_EQ(8u, table.coreControllers().size());
    for (GfxNbPstateDisController* row : rows) {
        const Position p = positionOf(grid, row);
        EXPECT_EQ(n + 3, p.row);
        // Eight cores on two nodes make four per node, and the row covers exactly those four
        // columns.
        EXPECT_EQ(4, p.columnSpan);
        EXPECT_EQ(4, row->count());
        EXPECT_EQ("GfxNbPstateDis:", row->label().toStdString());
    }
    // The rows start in the columns of cores 0 and 4.
    std::vector<int> columns;
    for (GfxNbPstateDisController* row : rows)
        columns.push_back(positionOf(grid, row).column);
    // Sorting makes the check independent of the order in which the rows were found.
    std::sort(columns.begin(), columns.end());
    EXPECT_EQ(positionOf(grid, table.coreControllers()[0]->label()).column, columns[0]);
    EXPECT_EQ(positionOf(grid, table.coreControllers()[4]->label()).column, columns[1]);
    QLabel* label = table.labelColumns().front()->auxRowLabel(2);
    ASSERT_NE(nullptr, label);
    EXPECT_EQ("GfxNbPstateDis:", label->text().toStdString());
    EXPECT_EQ(n + 3, positionOf(grid, label).row);
}

GfxNbPstateDisController* rowOfNode(PStateTableController& table, int node)
{
    // Rows are made in node order.
    QList<GfxNbPstateDisController*> rows = rowsOf(table);
    // The column identifies the node: node 0's row starts under core 0 and node 1's under core 4,
    // so ascending columns give ascending nodes.
    std::sort(rows.begin(), rows.end(), [&table](GfxNbPstateDisController* a, GfxNbPstateDisController* b) {
        return positionOf(table.coreGrid(), a).column < positionOf(table.coreGrid(), b).column;
    });
    // An index past the end yields a null pointer instead of an assertion, which lets a test check
    // for a missing row.
    return rows.value(node);
}

// One step of the colour test: the two register bits to poke and the look the button must have
// after a refresh.
struct StatusCase
{
    bool set;
    bool bit22;
    QColor color;
    bool checked;
};

TEST_F(GfxNbPstateDisRows, ColourAndCheckedStateFollowTheSetting)
{
    GridTestMachine machine("vesk-gfx-2node");
    PStateTableController& table = machine.table();
    table.updateTimer().stop();
    GfxNbPstateDisController* row = rowOfNode(table, 1);
    ASSERT_NE(nullptr, row);
    // The steps run in order on one button. Set with bit 22 clear is green, set with bit 22 set is
    // red, and a clear setting is white even though bit 22 is still set. The first step is
    // repeated at the end to show that the button also comes back from white.
    const StatusCase cases[] = {{true, false, Qt::green, true},
                                {true, true, Qt::red, true},
                                {false, true, Qt::white, false},
                                {true, false, Qt::green, true}};
    for (const StatusCase& c : cases) {
        setStatus(machine.machine(), 1, c.set, c.bit22);
        row->onUpdate();
        EXPECT_EQ(c.color, row->button()->color());
        EXPECT_EQ(c.checked, row->button()->isChecked());
    }
    // Node 0 stays clear.
    GfxNbPstateDisController* other = rowOfNode(table, 0);
    // Only CPU 4 was poked, so a row that read the wrong node would show a colour here.
    other->onUpdate();
    EXPECT_EQ(QColor(Qt::white), other->button()->color());
}

TEST_F(GfxNbPstateDisRows, AClickChangesNothingButTheCheckedStateUntilTheNextRefresh)
{
    GridTestMachine machine("vesk-gfx-2node");
    PStateTableController& table = machine.table();
    table.updateTimer().stop();
    GfxNbPstateDisController* row = rowOfNode(table, 0);
    setStatus(machine.machine(), 0, true, false);
    row->onUpdate();
    // Clearing the trace after the refresh leaves only the accesses caused by the click.
    machine.machine().clearTrace();
    row->button()->click();
    EXPECT_FALSE(row->button()->isChecked());
    EXPECT_EQ(QColor(Qt::green), row->button()->color());
    for (const sim::TraceEntry& e : machine.machine().trace())
        EXPECT_FALSE(e.write);
    // Bit 62 is still set in the register, so the refresh undoes the toggle made by the click.
    row->onUpdate();
    EXPECT_TRUE(row->button()->isChecked());
}

TEST_F(GfxNbPstateDisRows, AFailedReadLeavesTheButtonAsItIs)
{
    GridTestMachine machine("vesk-gfx-2node");
    PStateTableController& table = machine.table();
    table.updateTimer().stop();
    GfxNbPstateDisController* row = rowOfNode(table, 0);
    // Red and checked is the starting look because it differs from what the next poke would
    // produce.
    setStatus(machine.machine(), 0, true, true);
    row->onUpdate();
    // The register must change before the fault is added. Had the failed read been taken as zero,
    // or the new value got through, the button would turn white and unchecked.
    setStatus(machine.machine(), 0, false, false);
    machine.machine().addFault(sim::Fault::msr(MSR_C001_001F, sim::Access::Read, 0));
    EXPECT_EQ(GfxNbPstateDisModel::STATUS_UNREADABLE, row->model().status());
    row->onUpdate();
    EXPECT_EQ(QColor(Qt::red), row->button()->color());
    EXPECT_TRUE(row->button()->isChecked());
}

TEST_F(GfxNbPstateDisRows, DwellTimesOfNodeOneReachItsThreadOnly)
{
    GridTestMachine machine("vesk-gfx-2node");
    PStateTableController& table = machine.table();
    table.updateTimer().stop();
    Configuration& config = Configuration::instance();
    // The index under gfxNbPstateDis is the node number, so node 0 has no entry of its own here
    // and must keep 500 for both times.
    config.child("cpuSettings").child("gfxNbPstateDis").index(1).child("setFor").setValue<int>(250);
    config.child("cpuSettings").child("gfxNbPstateDis").index(1).child("clearFor").setValue<int>(750);
    machine.machine().clearTrace();
    table.onConfigChanged();
    GfxNbPstateDisTransitionThread& node1 = rowOfNode(table, 1)->model().thread();
    GfxNbPstateDisTransitionThread& node0 = rowOfNode(table, 0)->model().thread();
    EXPECT_EQ(250, node1.setFor());
    EXPECT_EQ(750, node1.clearFor());
    EXPECT_EQ(500, node0.setFor());
    EXPECT_EQ(500, node0.clearFor());
    // New dwell times must not start the cycling by themselves.
    EXPECT_FALSE(node1.isRunning());
    // Other writes are tolerated; only the two registers behind the row must stay untouched.
    for (const sim::TraceEntry& e : machine.machine().trace())
        EXPECT_FALSE(e.write && (e.reg == MSR_C001_001F || e.reg == MSR_C001_0071));
}

// A configuration file given to File > Open or -load reaches the row's cycling thread.
TEST_F(GfxNbPstateDisRows, ALoadedSetTimeReachesNodeZerosThread)
{
    GridTestMachine machine("vesk-gfx");
    PStateTableController& table = machine.table();
    table.updateTimer().stop();
    Configuration::instance().child("cpuSettings").child("gfxNbPstateDis").index(0).child("setFor").setValue<int>(200);
    QTemporaryDir dir;
    const QString path = dir.filePath("gfx.vnx");
    ConfigurationFile().save(path);
    // Overwriting 200 with 500 after saving, and checking that 500 arrived, proves that a later
    // 200 can come only from the file.
    Configuration::instance().child("cpuSettings").child("gfxNbPstateDis").index(0).child("setFor").setValue<int>(500);
    table.onConfigChanged();
    ASSERT_EQ(500, rowOfNode(table, 0)->model().thread().setFor());

    ConfigurationFile file;
    ASSERT_TRUE(file.load(path, false));
    file.commit();
    // The load path ends in onConfigLoaded(), not in the onConfigChanged() used above, and the
    // thread must get the value on this path too.
    table.onConfigLoaded();
    EXPECT_EQ(200, rowOfNode(table, 0)->model().thread().setFor());
}

} // namespace

/*
 * Checks where the core grid puts its widgets for several machine sizes, and what the table shows
 * right after start-up. The grid is cut into horizontal bands, each with its own label column, and
 * the row numbers follow from the band's number and n, the size of the ordered set of P-states.
 * The parameterised test walks separators, labels and core columns band by band and compares their
 * grid positions with that arithmetic. It ends with one refresh per column, which must leave
 * exactly one lit button.
 */
#include "highlevel/ui/mainwindow/CoreController.h"
#include "highlevel/ui/mainwindow/CoreLabel.h"
#include "highlevel/ui/mainwindow/PStateButton.h"
#include "highlevel/ui/mainwindow/PStateLabelController.h"
#include "highlevel/ui/mainwindow/PStateLabelsController.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "pstates/CorePState.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "transition/PStateOrderedSet.h"
#include "transition/SamePState.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>

namespace
{
struct Position
{
    // The defaults stand for a widget that is not in the grid: row -1 matches no expected row, so
    // a missing widget fails the comparison.
    int row = -1;
    int column = -1;
    int rowSpan = 0;
    int columnSpan = 0;
};

Position positionOf(QGridLayout* grid, QWidget* widget)
{
    Position p;
    int index = grid->indexOf(widget);
    if (index >= 0)
        grid->getItemPosition(index, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
    return p;
}

struct GridCase
{
    const char* name;
    // A function and not a finished profile, so the machine description is built when the test
    // runs and not while the cases are being registered.
    std::function<sim::Profile()> profile;
    std::vector<int> bandSizes;  // core columns per band, top to bottom
    // Adds up to the expected number of vertical separators, one for each package.
    std::vector<int> packagesPerBand;
};

std::ostream& operator<<(std::ostream& out, const GridCase& c)
{
    return out << c.name;
}

class PStateTableGrid : public ::testing::TestWithParam<GridCase>
{
};

TEST_P(PStateTableGrid, BandsSeparatorsRowsAndLitButtons)
{
    const GridCase& expected = GetParam();
    GridTestMachine machine(expected.profile());
    PStateTableController& table = machine.table();
    QGridLayout* grid = table.coreGrid();
    ASSERT_NE(nullptr, grid);
    PStateOrderedSet* order = table.systemTransitioner()->pstateOrder();
    const int n = static_cast<int>(order->size());
    ASSERT_GT(n, 0);

    ASSERT_EQ(expected.bandSizes.size(), table.labelColumns().size());
    size_t columnIndex = 0;
    int horizontal = 0;
    int vertical = 0;
    // Horizontal lines are expected in order from top to bottom, because their running count gives
    // the expected row. With n = 5 a band takes 12 rows, so the first line is in row 11 and the
    // second in row 23.
    for (QFrame* line : table.separators()) {
        Position p = positionOf(grid, line);
        if (line->frameShape() == QFrame::HLine) {
            ++horizontal;
            // Band k + 1 starts N + 7 rows below band k, the separator in the row between.
            EXPECT_EQ(horizontal * (n + 7) - 1, p.row);
            EXPECT_EQ(0, p.column);
        } else {
            ++vertical;
            // A vertical line covers the whole band but stops short of the row that holds the
            // horizontal separator.
            EXPECT_EQ(n + 6, p.rowSpan);
        }
    }
    EXPECT_EQ(static_cast<int>(expected.bandSizes.size()) - 1, horizontal);
    int packages = 0;
    for (int count : expected.packagesPerBand)
        packages += count;
    EXPECT_EQ(packages, vertical);

    for (size_t band = 0; band < expected.bandSizes.size(); ++band) {
        // First grid row of the band. With n = 5 band 1 starts at row 12: header in row 13, states
        // in rows 15 to 19, button container in row 21.
        const int b = static_cast<int>(band) * (n + 7);
        PStateLabelsController* labels = table.labelColumns()[band];
        EXPECT_EQ((Position{b + 1, 0, 1, 1}).row, positionOf(grid, labels->header()).row);
        ASSERT_EQ(n, labels->rowCount());
        int i = 0;
        for (PState* pstate : *order) {
            PStateLabelController* label = labels->label(i);
            EXPECT_EQ(b + 3 + i, positionOf(grid, label).row);
            EXPECT_EQ(QString::asprintf("%d MHz", static_cast<int>(pstate->frequency())), label->frequencyText());
            ++i;
        }
        // columnIndex runs on across the bands, because the controllers form one list for the
        // whole table. The check after the loops makes sure that none is left over.
        for (int k = 0; k < expected.bandSizes[band]; ++k, ++columnIndex) {
            ASSERT_LT(columnIndex, table.coreControllers().size());
            CoreController* column = table.coreControllers()[columnIndex];
            Position head = positionOf(grid, column->label());
            EXPECT_EQ(b + 1, head.row) << "column " << columnIndex;
            EXPECT_EQ(b + n + 4, positionOf(grid, column->buttonContainer()).row);
            for (PStateButton* button : column->buttons()) {
                Position cell = positionOf(grid, button);
                EXPECT_EQ(head.column, cell.column);
                // Turns the grid row back into a position in the ordered set. The two asserts must
                // come before std::next, which may not step outside the set.
                int row = cell.row - b - 3;
                ASSERT_GE(row, 0);
                ASSERT_LT(row, n);
                PState* expectedState = *std::next(order->begin(), row);
                // Compared by SamePState and not by pointer, since a button holds its own core's
                // state object while the ordered set has one entry for the row.
                EXPECT_TRUE(SamePState::same(expectedState, button->pstate())) << "row " << row;
            }
        }
    }
    EXPECT_EQ(columnIndex, table.coreControllers().size());

    for (CoreController* column : table.coreControllers()) {
        // Lights the buttons from the core's current state without waiting for the timer.
        column->update();
        int lit = 0;
        for (PStateButton* button : column->buttons())
            lit += button->color() == QColor(Qt::green) ? 1 : 0;
        EXPECT_EQ(1, lit) << column->label()->text().toStdString();
    }
}

// The cases cover one band, two packages sharing a band, a third package wrapping into a second
// band, a single package of 30 kept whole, and four bands of 16. For 12, 12 and 12 cores the bands
// are 24 and 12 wide.
INSTANTIATE_TEST_SUITE_P(Presets, PStateTableGrid, ::testing::Values(
    GridCase{"FourCores", [] { return sim::Profile::preset("vesk"); }, {4}, {1}},
    GridCase{"TwoPackagesOf12", [] { return sim::Profile::preset("vesk-2node"); }, {24}, {2}},
    GridCase{"ThreePackagesOf12", [] { return GridTestMachine::veskPackages({12, 12, 12}); }, {24, 12}, {2, 1}},
    GridCase{"OnePackageOf30", [] { return GridTestMachine::veskPackages({30}); }, {30}, {1}},
    GridCase{"Vesk64", [] { return sim::Profile::preset("vesk-64"); }, {16, 16, 16, 16}, {1, 1, 1, 1}}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

TEST(PStateTableController, ShowsTheTableSourceAndHidesTheOtherParts)
{
    GridTestMachine machine("vesk");
    PStateTableController& table = machine.table();
    EXPECT_EQ("PStates Loaded from MSRs", table.tableSourceLabel()->text().toStdString());
    EXPECT_TRUE(table.loadErrorLabel()->isHidden());
    EXPECT_TRUE(table.nbFrame()->isHidden());
    EXPECT_TRUE(table.memoryFrame()->isHidden());
    EXPECT_EQ("Processor Performance States", table.processorFrame()->title().toStdString());
    EXPECT_TRUE(table.updateTimer().isActive());
    EXPECT_EQ(100, table.updateTimer().interval());
}
}

/*
 * Exercises single P-state buttons, the value popup and the label column directly, outside the
 * grid they normally sit in. The fixture takes the first core table of a simulated machine and
 * makes one button for each of its states. The tests then call the buttons' slots by hand and read
 * back the colour, so a colour depends on the order of those calls. Popup and label column are fed
 * from the same machine's states and order.
 */
#include "app/Configuration.h"
#include "highlevel/ui/mainwindow/PStateButton.h"
#include "highlevel/ui/mainwindow/PStateLabelController.h"
#include "highlevel/ui/mainwindow/PStateLabelsController.h"
#include "highlevel/ui/mainwindow/PStatePopupController.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "lowlevel/CPU.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "transition/PStateOrderedSet.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>

#include <gtest/gtest.h>

#include <memory>

namespace
{
const QColor ACTIVE(Qt::green);
const QColor INACTIVE(Qt::white);
const QColor ERROR_COLOR(Qt::red);
const QColor DISABLED(Qt::gray);

// The buttons stand for the P-states of CPU 0's table on the vesk preset: Pb0, P0 to P3.
class Buttons : public ::testing::Test
{
protected:
    Buttons() : table(machine.table())
    {
        // The table's periodic refresh is stopped so that only the calls made in a test change
        // what it checks.
        table.updateTimer().stop();
        CorePStateTable* first = table.systemTransitioner()->corePStateTables()->front();
        for (CorePState* pstate : first->pstates)
            buttons.emplace_back(new PStateButton(pstate, &parent));
    }

    // Gives the very object the button holds, so tests can compare by pointer; at() throws on an
    // index outside the table.
    CorePState* pstate(int i) { return buttons.at(static_cast<size_t>(i))->pstate(); }

    GridTestMachine machine;
    PStateTableController& table;
    QWidget parent;
    // Declared after parent and therefore destroyed before it: each button leaves its parent's
    // child list as it is deleted. The other way round the parent would delete the buttons first
    // and the unique_ptrs would delete them again.
    std::vector<std::unique_ptr<PStateButton>> buttons;
};

TEST_F(Buttons, CaptionsNameBoostedAndSoftwareStates)
{
    ASSERT_EQ(5u, buttons.size());
    EXPECT_EQ("Pb0", buttons[0]->caption().toStdString());
    EXPECT_EQ("P0", buttons[1]->caption().toStdString());
    EXPECT_EQ("P3", buttons[4]->caption().toStdString());
    for (const std::unique_ptr<PStateButton>& button : buttons)
        EXPECT_EQ(INACTIVE, button->color());
}

TEST_F(Buttons, AFailedButtonStaysRedUntilItsStateIsCurrent)
{
    // Index 0 is Pb0, so index 2 is P1 and index 3 is P2.
    PStateButton& a = *buttons[2];
    PStateButton& b = *buttons[3];
    b.currentPStateChanged(pstate(3));
    EXPECT_EQ(ACTIVE, b.color());

    // A failure for A turns the active B inactive until the next refresh.
    a.pstateFailed(pstate(2));
    b.pstateFailed(pstate(2));
    EXPECT_EQ(ERROR_COLOR, a.color());
    EXPECT_EQ(INACTIVE, b.color());

    // Another state becoming current leaves the red in place. Only A's own state clears the
    // failure, and after that another current state gives plain white again.
    a.currentPStateChanged(pstate(3));
    EXPECT_EQ(ERROR_COLOR, a.color());
    a.currentPStateChanged(pstate(2));
    EXPECT_EQ(ACTIVE, a.color());
    EXPECT_FALSE(a.hasFailed());
    a.currentPStateChanged(pstate(3));
    EXPECT_EQ(INACTIVE, a.color());
}

TEST_F(Buttons, ADisabledStateIsGreyUntilCurrent)
{
    CorePState* pstate = this->pstate(4);
    // Disabled before the button is built, so the first check covers the colour chosen at
    // construction and the second the one chosen by a refresh.
    pstate->setEnabled(false);
    PStateButton button(pstate, &parent);
    EXPECT_EQ(DISABLED, button.color());
    button.refreshColors();
    EXPECT_EQ(DISABLED, button.color());
    button.currentPStateChanged(pstate);
    EXPECT_EQ(ACTIVE, button.color());
    button.currentPStateChanged(this->pstate(1));
    EXPECT_EQ(DISABLED, button.color());
    // The state object is shared with the table and with buttons[4], so the change is undone.
    pstate->setEnabled(true);
}

TEST_F(Buttons, ColoursComeFromTheConfigurationOfTheFirstCpu)
{
    Configuration::instance().child("cpuSettings").child("colors").child("CPU0").child("activeColor")
        .setValue<QColor>(QColor(Qt::blue));
    PStateButton& button = *buttons[1];
    // The fixture built this button before the key was set; the refresh makes it take up the new
    // colour.
    button.refreshColors();
    button.currentPStateChanged(pstate(1));
    EXPECT_EQ(QColor(Qt::blue), button.color());
}

TEST_F(Buttons, ClickReportsTheButtonsOwnState)
{
    CorePState* clicked = nullptr;
    // A lambda without a context object is called directly, so clicked is set by the time click()
    // returns.
    QObject::connect(buttons[2].get(), &PStateButton::pstateClicked, [&](CorePState* p) { clicked = p; });
    buttons[2]->click();
    EXPECT_EQ(pstate(2), clicked);
}

TEST_F(Buttons, PopupNamesTheCpuAndTheValues)
{
    PStatePopupController popup;
    // A second frequency of 0 hides the extra label and its line; a value such as 2000 is shown as
    // text.
    popup.setPState(pstate(1), 0);
    EXPECT_EQ("CPU 0", popup.m_cpuLabel->text().toStdString());
    EXPECT_EQ(QString::asprintf("%d Mhz", static_cast<int>(pstate(1)->frequency())), popup.m_freqLabel->text());
    EXPECT_TRUE(popup.m_htFreqLabel->isHidden());
    EXPECT_TRUE(popup.m_htLine->isHidden());
    popup.setPState(pstate(1), 2000);
    EXPECT_EQ("2000 Mhz", popup.m_htFreqLabel->text().toStdString());
}

TEST_F(Buttons, LabelColumnPlacesItsRowsRelativeToItsFirstRow)
{
    QWidget frame;
    QGridLayout grid(&frame);
    PStateLabelsController labels(&frame);
    PStateOrderedSet* order = table.systemTransitioner()->pstateOrder();
    const int n = static_cast<int>(order->size());
    labels.addToGrid(order, &grid, 10);
    int row, column, rowSpan, columnSpan;
    grid.getItemPosition(grid.indexOf(labels.header()), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(11, row);
    for (int i = 0; i < n; ++i) {
        grid.getItemPosition(grid.indexOf(labels.label(i)), &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(13 + i, row);
    }
    // Worked with base row 10: the header is in row 11 and the states start at 13. For n = 5 they
    // end at 17, and the last two kinds land in rows 18 and 20. Row 14 + n stays free here; in the
    // full grid the button container takes it.
    const int expectedRows[] = {10, 12, 13 + n, 15 + n};
    for (int kind = 0; kind < 4; ++kind) {
        labels.setAuxRowLabel(kind, QStringLiteral("kind %1").arg(kind));
        grid.getItemPosition(grid.indexOf(labels.auxRowLabel(kind)), &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(expectedRows[kind], row);
    }
    labels.setAuxRowLabel(2, QStringLiteral("later"));
    EXPECT_EQ("later", labels.auxRowLabel(2)->text().toStdString());
    labels.clearLabels();
    EXPECT_EQ(0, labels.rowCount());
    EXPECT_EQ(nullptr, labels.auxRowLabel(2));
    EXPECT_EQ(-1, grid.indexOf(labels.header()));
}
}

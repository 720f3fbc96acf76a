/*
 * Runs the P-state table on simulated machines and checks what a reload leaves on screen. One
 * parameterized test calls loadPStates for a source and expects either a new source text or an
 * error, with the grid intact in both cases. Two shorter tests load twice in a row to follow the
 * error label from one load to the next. The last test makes a log merge fail and waits for the
 * completion signal, with message boxes caught by a handler instead of being shown.
 */
#include "highlevel/ui/mainwindow/CoreController.h"
#include "highlevel/ui/mainwindow/PStateButton.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"

#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{
// The fused P-state specification registers D18F4x1E0 to D18F4x1F0 of every node.
const uint16_t FUSED_REGISTERS[] = {0x1E0, 0x1E4, 0x1E8, 0x1EC, 0x1F0};

// Sets or removes the registers explicitly, so a case does not depend on what the preset holds.
sim::Profile withFusedRegisters(const char* preset, bool present)
{
    sim::Profile profile = sim::Profile::preset(preset);
    // Paired by position with FUSED_REGISTERS: 0x1E0 gets 0x08961812 and 0x1F0 gets 0x08645840.
    // The loop bound of 5 must match both arrays.
    const uint32_t values[] = {0x08961812u, 0x0896200Cu, 0x08643405u, 0x08644400u, 0x08645840u};
    for (size_t i = 0; i < 5; ++i) {
        if (present)
            profile.setNodePciAll(4, FUSED_REGISTERS[i], values[i]);
        else
            profile.removeNodePci(4, FUSED_REGISTERS[i]);
    }
    return profile;
}

// A case fills either sourceText or errorText and leaves the other null. The test takes a non-null
// errorText as "this load must fail".
struct ReloadCase
{
    const char* preset;
    CorePStateTable::Source source;
    const char* sourceText;  // shown above the grid after a successful load
    const char* errorText;   // shown in red after a failed one
    int fused = -1;          // 1: the fused registers present, 0: absent, -1: as the preset has them
};

// Lets gtest print a readable parameter. The fused field is left out, so the two Fused cases print
// alike.
std::ostream& operator<<(std::ostream& out, const ReloadCase& c)
{
    return out << c.preset << "/" << CorePStateTable::sourceWord(c.source);
}

class PStateTableReload : public ::testing::TestWithParam<ReloadCase>
{
};

TEST_P(PStateTableReload, ShowsTheSourceOrTheError)
{
    const ReloadCase& expected = GetParam();
    GridTestMachine machine(expected.fused < 0 ? sim::Profile::preset(expected.preset)
                                               : withFusedRegisters(expected.preset, expected.fused == 1));
    PStateTableController& table = machine.table();
    // No timed refresh may come between the load and the checks.
    table.updateTimer().stop();
    // Kept because a failed load must leave the old source text in place.
    const QString before = table.tableSourceLabel()->text();
    size_t columns = table.coreControllers().size();

    table.loadPStates(expected.source);

    if (expected.errorText) {
        EXPECT_FALSE(table.loadErrorLabel()->isHidden());
        EXPECT_EQ(expected.errorText, table.loadErrorLabel()->text().toStdString());
        EXPECT_EQ(before, table.tableSourceLabel()->text());
    } else {
        EXPECT_TRUE(table.loadErrorLabel()->isHidden());
        EXPECT_EQ(expected.sourceText, table.tableSourceLabel()->text().toStdString());
    }
    // Either way the grid stands, every column with its buttons and one lit.
    ASSERT_EQ(columns, table.coreControllers().size());
    // The columns are fetched again after the load instead of being kept from before it; only
    // their count is carried over.
    for (CoreController* column : table.coreControllers()) {
        EXPECT_FALSE(column->buttons().isEmpty());
        column->update();
        // Counting catches both errors: 0 means no button is lit, 2 that an old one stayed lit.
        int lit = 0;
        for (PStateButton* button : column->buttons())
            lit += button->color() == QColor(Qt::green) ? 1 : 0;
        EXPECT_EQ(1, lit);
    }
}

// The same source is expected to fail on "vesk" and succeed on "vesk-acpi" for PSS and XPSS, and
// Fused turns from error to success with the registers alone.
INSTANTIATE_TEST_SUITE_P(Sources, PStateTableReload, ::testing::Values(
    ReloadCase{"vesk", CorePStateTable::Msr, "PStates Loaded from MSRs", nullptr},
    ReloadCase{"vesk", CorePStateTable::Pss, nullptr, "Could not load PStates from PSS"},
    ReloadCase{"vesk", CorePStateTable::Xpss, nullptr, "Could not load PStates from XPSS"},
    ReloadCase{"vesk", CorePStateTable::Fused, nullptr, "Could not load PStates from Fused Data", 0},
    ReloadCase{"vesk", CorePStateTable::Fused, "PStates Loaded From Fused Data", nullptr, 1},
    ReloadCase{"vesk", CorePStateTable::Generated, nullptr, "Could not Automatically generate PStates"},
    ReloadCase{"vesk-acpi", CorePStateTable::Pss, "PStates Loaded from PSS", nullptr},
    ReloadCase{"vesk-acpi", CorePStateTable::Xpss, "PStates Loaded from XPSS", nullptr},
    ReloadCase{"vesk-acpi", CorePStateTable::Msr, "PStates Loaded from MSRs", nullptr}));

TEST(PStateTableReload, ASuccessfulLoadHidesAnEarlierError)
{
    GridTestMachine machine("vesk");
    PStateTableController& table = machine.table();
    table.loadPStates(CorePStateTable::Pss);
    // Without a visible error here, the final check would hold even if a load never hid the label.
    ASSERT_FALSE(table.loadErrorLabel()->isHidden());
    table.loadPStates(CorePStateTable::Msr);
    EXPECT_TRUE(table.loadErrorLabel()->isHidden());
}

TEST(PStateTableReload, ACustomSourceThatFailsKeepsTheTextButShowsTheLabel)
{
    GridTestMachine machine("vesk");
    PStateTableController& table = machine.table();
    table.loadPStates(CorePStateTable::Pss);
    // This failure brings no text of its own, so the label still carries the PSS message.
    table.loadPStates(CorePStateTable::Custom);
    EXPECT_FALSE(table.loadErrorLabel()->isHidden());
    EXPECT_EQ("Could not load PStates from PSS", table.loadErrorLabel()->text().toStdString());
}
}

#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/ConsolidateThread.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace
{
TEST(PStateTableConsolidation, AFailedMergeShowsOneWarningAndStillCompletes)
{
    // The handler fills this through a reference, so it is declared outside the block in which the
    // machine lives.
    std::vector<MessageBoxes::Request> shown;
    MessageBoxes::setHandler([&](const MessageBoxes::Request& request) {
        shown.push_back(request);
        return QMessageBox::Ok;
    });
    {
        GridTestMachine machine("vesk");
        PStateTableController& table = machine.table();
        // Spying starts before the merge does, so an early signal is counted too.
        QSignalSpy complete(&table, SIGNAL(logConsolidationComplete()));
        QTemporaryDir temp;
        // A run directory without its header cannot be merged.
        table.runControl().consolidateThread().start(QDir(temp.path()).filePath("missing").toStdString(),
                                        QDir(temp.path()).filePath("out.csv").toStdString());
        // wait() runs the event loop until the signal comes, for at most 10 seconds.
        ASSERT_TRUE(complete.wait(10000));
        EXPECT_EQ(1, complete.count());
        EXPECT_FALSE(table.isConsolidating());
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ("Error Consolidating Logs", shown[0].title.toStdString());
        EXPECT_EQ(QString::fromStdString(table.runControl().consolidateThread().errorText()), shown[0].text);
        EXPECT_FALSE(shown[0].text.isEmpty());
    }
    // Removed only after the block has destroyed the machine, so a box raised during teardown
    // still goes to the handler.
    MessageBoxes::setHandler(MessageBoxes::Handler());
}
}

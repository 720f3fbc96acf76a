/*
 * Changes settings and checks how the P-state table passes them on. Most tests write values into
 * the shared Configuration, call onConfigChanged and then look at the result: the orderer of a
 * core, the shared random picker, the log path or the order of the rows. Writing a value alone is
 * not taken as enough; the call has to follow it. The last test leaves the settings alone and
 * delivers power broadcasts to see the refresh timer stop and start.
 */
#include "app/Configuration.h"
#include "highlevel/ui/mainwindow/PStateLabelController.h"
#include "highlevel/ui/mainwindow/PStateLabelsController.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/mainwindow/SuspendResumeListener.h"
#include "platform/win32/PowerBroadcast.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "transition/CoreTransitioner.h"
#include "transition/PStateRandomOrderer.h"
#include "transition/PStateUpOrderer.h"
#include "transition/SyncRandomPicker.h"

#include <QAbstractEventDispatcher>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace
{
Configuration& config()
{
    return Configuration::instance();
}

// Only stores the word, under cpuSettings/genericTransitionSettings/CPU<apicId>/transitionOrder.
// The tests call onConfigChanged afterwards to have it applied.
void setOrder(int apicId, const std::string& order)
{
    config().child("cpuSettings").child("genericTransitionSettings").child("CPU" + std::to_string(apicId))
        .child("transitionOrder").setValue<std::string>(order);
}

class PStateTableSettings : public ::testing::Test
{
protected:
    PStateTableSettings() : table(machine.table())
    {
        table.updateTimer().stop();
    }

    // Indexes by list position, while setOrder takes an APIC id. The tests use the same number for
    // both, so they rely on the two agreeing on this machine.
    CoreTransitioner* core(int i) { return table.systemTransitioner()->coreTransitioners().at(static_cast<size_t>(i)); }

    // Must stay declared before table: members are built in declaration order, and the reference
    // is taken from the finished machine.
    GridTestMachine machine;
    PStateTableController& table;
};

TEST_F(PStateTableSettings, SharedRandomPickerCountsItsOrderers)
{
    config().child("syncRandom").setValue<bool>(true);
    setOrder(0, "Random");
    setOrder(1, "Up");
    setOrder(2, "Random");
    setOrder(3, "Custom");
    config().child("cpuSettings").child("genericTransitionSettings").child("CPU3").child("customOrder")
        .setValue<std::string>("0, 2");
    table.onConfigChanged();
    ASSERT_NE(nullptr, table.runSettings().randomPicker());
    // Cores 0 and 2 are Random, Up and Custom do not count, so the group has 2 members.
    EXPECT_EQ(2, table.runSettings().randomPicker()->groupSize());
    EXPECT_NE(nullptr, dynamic_cast<PStateRandomOrderer*>(core(0)->orderer()));
    EXPECT_NE(nullptr, dynamic_cast<PStateUpOrderer*>(core(1)->orderer()));

    // With the switch off no picker may remain, although two cores still ask for Random.
    config().child("syncRandom").setValue<bool>(false);
    table.onConfigChanged();
    EXPECT_EQ(nullptr, table.runSettings().randomPicker());
}

TEST_F(PStateTableSettings, AnUnknownOrderWordKeepsTheOrdererAndNeverTheOldPicker)
{
    config().child("syncRandom").setValue<bool>(true);
    setOrder(0, "Random");
    setOrder(1, "Up");
    table.onConfigChanged();
    // Kept as a raw pointer to compare identity later: the same address shows that nothing was
    // installed in its place.
    PStateUpOrderer* up = dynamic_cast<PStateUpOrderer*>(core(1)->orderer());
    ASSERT_NE(nullptr, up);

    // The comparison is exact: "up" installs nothing. The Random orderer of core 0 is
    // kept in kind, but renewed on the new picker, as the old one is deleted.
    setOrder(0, "random");
    setOrder(1, "up");
    table.onConfigChanged();
    EXPECT_EQ(up, core(1)->orderer());
    EXPECT_NE(nullptr, dynamic_cast<PStateRandomOrderer*>(core(0)->orderer()));
    ASSERT_NE(nullptr, table.runSettings().randomPicker());
    // Core 0 alone is registered with the new picker, core 1 being Up.
    EXPECT_EQ(1, table.runSettings().randomPicker()->groupSize());
    // Makes the renewed orderer deliver a state, which the type check above does not.
    EXPECT_NE(nullptr, core(0)->orderer()->next());
}

TEST_F(PStateTableSettings, LoggingSwitchSetsOrEmptiesTheLogPath)
{
    config().child("general").child("logfile").setValue<std::string>("/tmp/somewhere/run.csv");
    config().child("general").child("loggingEnabled").setValue<bool>(true);
    table.onConfigChanged();
    EXPECT_EQ("/tmp/somewhere/run.csv", table.systemTransitioner()->logFilePath());
    // The logfile setting keeps its path; only the switch changes, and an empty path means no
    // logging.
    config().child("general").child("loggingEnabled").setValue<bool>(false);
    table.onConfigChanged();
    EXPECT_EQ("", table.systemTransitioner()->logFilePath());
}

TEST_F(PStateTableSettings, ChangingTheSortOrderRebuildsTheRows)
{
    PStateLabelsController* labels = table.labelColumns().front();
    // The texts are copied before the change, as the row objects may not outlive the rebuild.
    const QString first = labels->label(0)->frequencyText();
    const QString last = labels->label(labels->rowCount() - 1)->frequencyText();
    QSignalSpy relayout(&table, SIGNAL(clearPStates()));
    QSignalSpy changed(&table, SIGNAL(configChanged()));
    config().child("general").child("sorting").setValue<std::string>("Lowest-to-highest Frequency");
    table.onConfigChanged();
    // Fetched again for the same reason. Reversing the order must swap the first and last texts.
    labels = table.labelColumns().front();
    EXPECT_EQ(last, labels->label(0)->frequencyText());
    EXPECT_EQ(first, labels->label(labels->rowCount() - 1)->frequencyText());
    // The number of relayouts is left open, but configChanged must come exactly once.
    EXPECT_GE(relayout.count(), 1);
    EXPECT_EQ(1, changed.count());
}

TEST_F(PStateTableSettings, SuspendAndResumeStopAndRestartTheRefresh)
{
    // The fixture stopped the timer, so it is started here with an interval that the resume has to
    // bring back.
    table.updateTimer().start(100);
    ASSERT_TRUE(win32::deliverPowerBroadcast(PBT_APMSUSPEND));
    EXPECT_FALSE(table.updateTimer().isActive());
    ASSERT_TRUE(win32::deliverPowerBroadcast(PBT_APMRESUMEAUTOMATIC));
    EXPECT_TRUE(table.updateTimer().isActive());
    EXPECT_EQ(100, table.updateTimer().interval());
}
}

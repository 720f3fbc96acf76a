/*
 * Changes the number of boosted states on a simulated machine and then switches the table's
 * source, checking through the error label that both firmware sources are refused while the MSRs
 * still load.
 */
#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "features/CPUBoostSettingsParams.h"
#include "features/CPUBoostSettingsVesk.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

TEST(PStateTableBoost, FirmwareTablesRefusedOnceNumBoostStatesDiffersFromStartUp)
{
    // The configuration is one object for the whole process, so it is reset at both ends of the
    // test.
    Configuration::resetForTesting();
    GridTestMachine machine("vesk-acpi");
    PStateTableController& table = machine.table();
    table.updateTimer().stop();
    CPUBoostSettingsParams params{&machine.accessor()};
    auto* boost = dynamic_cast<CPUBoostSettingsVesk*>(
        FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(machine.accessor(), params));
    ASSERT_NE(nullptr, boost);
    // A snapshot taken after the change does not matter: the start-up value does.
    boost->setNumBoostStates(0);
    boost->writeNodeBoost();
    boost->readNodeBoost();
    boost->snapshotNumBoostStates();

    table.loadPStates(CorePStateTable::Pss);
    EXPECT_FALSE(table.loadErrorLabel()->isHidden());
    EXPECT_EQ("Cannot load from PSS  when NumBoostStates has changed.", table.loadErrorLabel()->text().toStdString());
    table.loadPStates(CorePStateTable::Xpss);
    EXPECT_EQ("Cannot load from XPSS when NumBoostStates has changed.", table.loadErrorLabel()->text().toStdString());

    // The error label is still visible from the refused loads, so this also shows that a
    // successful load hides it again.
    table.loadPStates(CorePStateTable::Msr);
    EXPECT_TRUE(table.loadErrorLabel()->isHidden());
    EXPECT_EQ("PStates Loaded from MSRs", table.tableSourceLabel()->text().toStdString());
    Configuration::resetForTesting();
}

} // namespace

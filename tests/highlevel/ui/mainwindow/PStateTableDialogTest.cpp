// The main window's grid follows what the settings dialog saves.

#include "app/Configuration.h"
#include "app/ConfigurationFile.h"
#include "highlevel/ui/mainwindow/CPUTreeSelector.h"
#include "highlevel/ui/mainwindow/CoreController.h"
#include "highlevel/ui/mainwindow/PStateButton.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ColorSwatch.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "transition/CoreTransitioner.h"
#include "transition/PStateTransitionThread.h"
#include "transition/PStateUpOrderer.h"

#include <QComboBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// Follows one edit from the dialog's widgets through the save button and the configuration to the
// core's orderer and its column of buttons.
TEST(PStateTableDialog, ASavedOrderAndColourReachTheCore)
{
    GridTestMachine machine;
    PStateTableController& table = machine.table();
    table.updateTimer().stop();
    ConfigController* dialog = table.configController();
    const CPU& cpu1 = *machine.accessor().topology()->cpus().at(1);

    // Must come before the pages are looked up: the tests take whatever page is current in each
    // stack, and this call brings up the pages for CPU 1.
    dialog->showCPU(cpu1);
    QWidget* shownTransition = dialog->findChild<QStackedWidget*>("m_perCPUTransitionStack")->currentWidget();
    shownTransition->findChild<QComboBox*>("m_transitionOrder")->setCurrentText("Up");
    QWidget* shownColors = dialog->findChild<QStackedWidget*>("m_colorStack")->currentWidget();
    // The swatch is a widget set into the table's cell, not a table item, hence cellWidget and the
    // cast. Cell (0, 0) holds the colour of the active state, as the blue button below shows.
    static_cast<ColorSwatch*>(shownColors->findChild<QTableWidget*>()->cellWidget(0, 0))->setColor(Qt::blue);
    // Showing a CPU and checking it in the tree are separate steps; the check has to be made
    // before the save is clicked.
    dialog->findChild<CPUTreeSelector*>("m_cpuSelector")->check(cpu1);
    dialog->findChild<QPushButton*>("m_cpus_save")->click();

    CoreTransitioner* core1 = table.systemTransitioner()->coreTransitioners().at(1);
    EXPECT_NE(nullptr, dynamic_cast<PStateUpOrderer*>(core1->orderer()));
    // Core 0 is the control: a save that reached every CPU would give it the Up order too.
    EXPECT_EQ(nullptr, dynamic_cast<PStateUpOrderer*>(table.systemTransitioner()->coreTransitioners().at(0)->orderer()));
    // Column 1 now lights its current P-state blue.
    CoreController* column = table.coreControllers().at(1);
    // Called from the object's own thread, the method runs at once, so the colours can be read on
    // the next line.
    QMetaObject::invokeMethod(column, "update"); // one tick of the refresh
    bool blue = false;
    for (PStateButton* button : column->buttons())
        blue = blue || button->color() == QColor(Qt::blue);
    EXPECT_TRUE(blue);
}

} // namespace

namespace {

// A load that arrives while cores run is not applied: the dialog is not asked, nothing is
// emitted, no key of the widgets is written back.
TEST(PStateTableDialog, NoConfigurationLoadWhileCoresRun)
{
    GridTestMachine machine;
    PStateTableController& table = machine.table();
    table.updateTimer().stop();
    int changes = 0;
    QObject::connect(table.configController(), &ConfigController::configChanged, [&] { ++changes; });
    // Set behind the dialog's back, so configuration and combo box now disagree. The combo box
    // moves to Sequential only if a load is really applied.
    Configuration::instance().child("syncmode").setValue<std::string>("Sequential");

    // Reports a running core without starting a thread. The count goes 0, 1, 0 and stays 0 on the
    // second stop, so the later load sees an idle table.
    table.onCoreStarted();
    table.onConfigLoaded();
    EXPECT_EQ(changes, 0);
    // The box keeps its old text, which shows that the refused load did not touch the widgets.
    EXPECT_EQ(table.configController()->findChild<QComboBox*>("m_cpu_synchMode")->currentText(), "Simultaneous");

    table.onCoreStopped();
    table.onCoreStopped(); // an extra stop leaves the count at 0
    table.onConfigLoaded();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(table.configController()->findChild<QComboBox*>("m_cpu_synchMode")->currentText(), "Sequential");
}

} // namespace

namespace {

// What a CPU save stored survives a configuration file: saved, the key changed, loaded again,
// the core gets the saved order and delay back.
TEST(PStateTableDialog, SavedSettingsComeBackFromAConfigurationFile)
{
    GridTestMachine machine;
    PStateTableController& table = machine.table();
    table.updateTimer().stop();
    ConfigController* dialog = table.configController();
    const CPU& cpu2 = *machine.accessor().topology()->cpus().at(2);
    dialog->showCPU(cpu2);
    QWidget* shown = dialog->findChild<QStackedWidget*>("m_perCPUTransitionStack")->currentWidget();
    // Both values differ from the 900 and Down written later, so the final checks can tell the
    // saved settings from the overwritten ones.
    shown->findChild<QComboBox*>("m_transitionOrder")->setCurrentText("Up");
    shown->findChild<QSpinBox*>("m_delay")->setValue(250);
    dialog->findChild<CPUTreeSelector*>("m_cpuSelector")->check(cpu2);
    dialog->findChild<QPushButton*>("m_cpus_saveExit")->click();

    QTemporaryDir dir;
    const QString file = dir.filePath("settings.vnx");
    // The save button has already put the values into the configuration; this writes that
    // configuration to disk. The temporary directory deletes itself and the file at the end of the
    // test.
    ConfigurationFile().save(file);
    Configuration& config = Configuration::instance();
    // Without this change the core would still hold Up and 250 from the save, and the test would
    // pass even if the load did nothing.
    config.child("cpuSettings").child("genericTransitionSettings").child("CPU2").child("delay").setValue<int>(900);
    config.child("cpuSettings").child("genericTransitionSettings").child("CPU2").child("transitionOrder")
        .setValue<std::string>("Down");
    // Carries the changed values to the cores, so the load has something to replace there as well.
    table.onConfigChanged();
    // load fills only the configuration; onConfigLoaded then lets the dialog and the cores take it
    // over. The order matters, since the second call works on what the first has read.
    ASSERT_TRUE(ConfigurationFile().load(file, true));
    table.onConfigLoaded();

    CoreTransitioner* core2 = table.systemTransitioner()->coreTransitioners().at(2);
    EXPECT_NE(nullptr, dynamic_cast<PStateUpOrderer*>(core2->orderer()));
    EXPECT_EQ(core2->thread().delay(), 250);
}

} // namespace

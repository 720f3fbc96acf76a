// The Vesk P-state page inside the real settings dialog and main window: a save through the
// dialog's buttons, a configuration file that brings the tables back, and a load that fails
// half way.

#include "highlevel/ui/editors/PStateConfigControllerVesk.h"
#include "highlevel/ui/editors/PStateEditControllerVesk.h"

#include "app/Configuration.h"
#include "app/ConfigurationFile.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/CPUTreeSelector.h"
#include "highlevel/ui/mainwindow/CoreController.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePState.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "transition/SystemTransitioner.h"

#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t PSTATE_MSR = 0xC0010064u;
constexpr int VID_SHIFT = 9;
constexpr uint64_t VID_MASK = 0x7F;
constexpr int VID_COLUMN = 3;

class PStatePageVeskDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes.push_back(request.title.toStdString() + ": " + request.text.toStdString());
            return MessageBoxes::defaultAnswer(request);
        });
        machine.reset(new GridTestMachine("vesk"));
        machine->table().updateTimer().stop();
        dialog = machine->table().configController();
    }
    void TearDown() override
    {
        machine.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
    }

    const CPU& cpu(int index) { return *machine->accessor().topology()->cpus().at(index); }
    PStateEditControllerVesk* shownView()
    {
        PStateConfigControllerVesk* page = dialog->findChild<PStateConfigControllerVesk*>();
        EXPECT_NE(page, nullptr);
        return qobject_cast<PStateEditControllerVesk*>(page->findChild<QStackedWidget*>()->currentWidget());
    }
    QComboBox* vidCombo(int row)
    {
        return qobject_cast<QComboBox*>(
            shownView()->findChild<QTableWidget*>("m_pstateTable")->cellWidget(row, VID_COLUMN));
    }
    unsigned vidOf(int cpuIndex, int pstate)
    {
        return static_cast<unsigned>((machine->machine().peekMsr(cpuIndex, PSTATE_MSR + pstate) >> VID_SHIFT) & VID_MASK);
    }
    void setVid(int cpuIndex, int pstate, unsigned vid)
    {
        const uint64_t value = machine->machine().peekMsr(cpuIndex, PSTATE_MSR + pstate);
        machine->machine().pokeMsr(cpuIndex, PSTATE_MSR + pstate,
                                   (value & ~(VID_MASK << VID_SHIFT)) | (uint64_t(vid) << VID_SHIFT));
    }
    CorePStateTable::CorePStateTableList& tables()
    {
        return *machine->table().systemTransitioner()->corePStateTables();
    }

    std::unique_ptr<GridTestMachine> machine;
    ConfigController* dialog = nullptr;
    std::vector<std::string> boxes;
};

// Edit a VID on CPU 0, tick CPUs 0 and 1, "Save CPUs": both CPUs' registers and CPU 1's view
// carry it; a saved file brings the table back after the registers changed.
TEST_F(PStatePageVeskDialog, SaveThroughTheDialogAndBackFromAFile)
{
    dialog->showCPU(cpu(0));
    emit vidCombo(1)->textActivated("0x20");
    CPUTreeSelector* tree = dialog->findChild<CPUTreeSelector*>("m_cpuSelector");
    tree->check(cpu(0));
    tree->check(cpu(1));
    dialog->findChild<QPushButton*>("m_cpus_save")->click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(vidOf(0, 1), 0x20u);
    EXPECT_EQ(vidOf(1, 1), 0x20u);
    EXPECT_NE(vidOf(2, 1), 0x20u);
    dialog->showCPU(cpu(1));
    EXPECT_EQ(vidCombo(1)->currentText(), "0x20");

    QTemporaryDir dir;
    const QString file = dir.filePath("pstates.vnx");
    ConfigurationFile().save(file);
    setVid(0, 1, 0x30);
    setVid(1, 1, 0x30);
    ASSERT_TRUE(ConfigurationFile().load(file, true));
    machine->table().onConfigLoaded();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(vidOf(0, 1), 0x20u);
    EXPECT_EQ(vidOf(1, 1), 0x20u);
    EXPECT_EQ(tables().front()->pstates.at(1)->vid(), 0x20);
}

// A stored "custom" source whose second table lacks the keys of its second P-state: the
// second table's read fails, the error reaches the main window's load as the failed load's
// "Configuration Error" box naming the key, the first table keeps what was loaded into it, and
// the program goes on.
TEST_F(PStatePageVeskDialog, ACustomLoadWithAMissingEntryStopsWithTheErrorBox)
{
    Configuration& config = Configuration::instance();
    auto pstateKey = [&](int t, int p, const char* field) -> Configuration& {
        return config.child("cpuSettings").child("pstateTable").index(t).child("pstate").index(p).child(field);
    };
    config.child("cpuSettings").child("pstateTable").index(0).child("source").setValue<std::string>("custom");
    for (int t = 0; t < 2; ++t) {
        config.child("cpuSettings").child("pstateTable").index(t).child("size").setValue<unsigned int>(2);
        for (int p = 0; p < 2 - t; ++p) {
            pstateKey(t, p, "Enable").setValue<bool>(true);
            pstateKey(t, p, "FID").setValue<unsigned int>(0x10);
            pstateKey(t, p, "DID").setValue<unsigned int>(p);
            pstateKey(t, p, "VID").setValue<unsigned int>(0x24);
            pstateKey(t, p, "NbFID").setValue<unsigned int>(6);
            pstateKey(t, p, "NbVID").setValue<unsigned int>(0x24);
        }
    }
    const std::size_t rows = tables().front()->pstates.size();
    const int vid = tables().front()->pstates[1]->vid();
    machine->table().onConfigLoaded();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Configuration Error: Configuration file could not be loaded. The key Enable holds no value.");
    // Every stored table is read before any table changes: the first one stays as it was.
    ASSERT_EQ(tables().front()->pstates.size(), rows);
    EXPECT_EQ(tables().front()->pstates[1]->vid(), vid);
    EXPECT_EQ(machine->table().coreControllers().at(0)->buttons().size(), rows);
    // The next chain starts at the root again; the stored word follows the tables, which stayed.
    EXPECT_EQ(config.child("cpuSettings").child("pstateTable").index(0).child("source").getValue<std::string>(), "msr");
    // The program runs on: the dialog still saves.
    boxes.clear();
    dialog->findChild<CPUTreeSelector*>("m_cpuSelector")->check(cpu(0));
    dialog->findChild<QPushButton*>("m_cpus_save")->click();
    EXPECT_TRUE(boxes.empty());
}

} // namespace

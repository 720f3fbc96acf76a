// The Sorn NB page inside the P-state table's own settings dialog: start-up on Sorn, Pirk and
// Pirk2, the saved sync settings reaching node 0's NB thread, the NB column's gear, and a
// saved or loaded NB VID reaching the NB column through the reload chain.

#include "app/Configuration.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/NBPStateConfigControllerSorn.h"
#include "highlevel/ui/mainwindow/CPUTreeSelector.h"
#include "highlevel/ui/mainwindow/NBButtons.h"
#include "highlevel/ui/mainwindow/NBPStateButton.h"
#include "highlevel/ui/mainwindow/NBPStateLabelController.h"
#include "highlevel/ui/mainwindow/NBPStateLabelsController.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "transition/CoreTransitioner.h"
#include "transition/NBPStateTransitionThread.h"
#include "transition/NodeNBTransitioner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The forms of the Sorn and Pirk NB page and of their node boost page each connect one slot
// by name that has no signal; nothing else may warn.
const QStringList ACCEPTED_WARNINGS = {
    "QMetaObject::connectSlotsByName: No matching signal for on_m_NbPsC0TimerCmb_textChanged(QString)",
    "QMetaObject::connectSlotsByName: No matching signal for on_m_BoostSrcCmb_textChanged(QString)"};
// An upper limit for a thread to end; the waits return as soon as it does.
const int WAIT_MS = 30000;

Configuration& config()
{
    return Configuration::instance();
}

// Reads the stored setting, not the hardware or the thread, so tests check those separately.
unsigned int node0Key(const char* key)
{
    return config().child("NodeSetting").child("Node0").child(key).getValue<unsigned int>();
}

// Every Qt warning and error while it lives.
class QtWarnings
{
public:
    // Qt takes a plain function as handler, so the state is static and only one instance should
    // live at a time. The destructor puts back the handler found here.
    QtWarnings() { previous() = qInstallMessageHandler(&QtWarnings::handle); }
    ~QtWarnings() { qInstallMessageHandler(previous()); }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    // The list outlives the instance, so a test clears it before it starts capturing.
    static std::vector<std::string>& seen()
    {
        static std::vector<std::string> messages;
        return messages;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg || type == QtCriticalMsg)
            seen().push_back(message.toStdString());
        // Passed on as well, so captured messages still appear in the test output.
        if (previous())
            previous()(type, context, message);
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
};

class SornNBPage : public ::testing::Test
{
protected:
    SornNBPage()
    {
        // Records each box as "title: text" and gives its default answer, so no modal dialog stops
        // a test. Most tests end by expecting the list to be empty.
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes.push_back(request.title.toStdString() + ": " + request.text.toStdString());
            return MessageBoxes::defaultAnswer(request);
        });
    }
    ~SornNBPage() override
    {
        // The machine goes first: a box raised during its teardown still finds the handler and
        // this fixture alive.
        machine.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
    }

    PStateTableController& start(const QString& preset)
    {
        // Destroys the old machine before the new one is built. The next line alone would
        // construct the new one while the old one still lived.
        machine.reset();
        machine.reset(new GridTestMachine(preset));
        PStateTableController& table = machine->table();
        table.updateTimer().stop();
        return table;
    }
    // Belongs to the current machine, so a pointer to it or its widgets must not be kept across
    // start().
    ConfigController& dialog() { return *machine->table().configController(); }
    template <class T>
    T* widget(const char* name)
    {
        // Looks the widget up by object name and type; a miss is reported with that name.
        T* found = dialog().findChild<T*>(name);
        EXPECT_NE(nullptr, found) << name;
        return found;
    }
    void tickCPU0()
    {
        // The tests that save call this before they edit the page.
        widget<CPUTreeSelector>("m_cpuSelector")->check(*machine->accessor().topology()->cpus().at(0));
    }
    void chooseSync(int index)
    {
        QComboBox* box = widget<QComboBox>("m_NBSyncOrderCmb");
        box->setCurrentIndex(index);
        // Qt emits textActivated only for a choice by the user, not for setCurrentIndex, so the
        // signal is sent by hand.
        emit box->textActivated(box->currentText());
    }
    // The row is the NB P-state and the VID doubles as the index in the box: chooseVid(1, 0x30)
    // picks entry 48 for NBP1.
    void chooseVid(int row, int vid)
    {
        QComboBox* box = qobject_cast<QComboBox*>(widget<QTableWidget>("m_NBPStates")->cellWidget(row, 0));
        ASSERT_NE(nullptr, box);
        box->setCurrentIndex(vid);
        emit box->textActivated(box->currentText());
    }
    void save() { widget<QPushButton>("m_cpus_save")->click(); }

    std::unique_ptr<GridTestMachine> machine;
    std::vector<std::string> boxes;
};

TEST_F(SornNBPage, StartUpTakesNode0sDelayFromThePageAndWarnsOnlyOfTheUnmatchedSlot)
{
    for (const char* preset : {"sorn", "pirk", "pirk2"}) {
        SCOPED_TRACE(preset);
        // Otherwise settings from the previous preset could stand in for the values expected
        // below.
        Configuration::resetForTesting();
        std::vector<std::string> warnings;
        {
            // Covers start-up only. The messages are copied out before the block ends and the
            // former handler returns.
            QtWarnings capture;
            QtWarnings::seen().clear();
            ASSERT_NO_THROW(start(preset));
            warnings = QtWarnings::seen();
        }
        EXPECT_FALSE(warnings.empty());  // the page's form was built
        for (const std::string& warning : warnings)
            EXPECT_TRUE(ACCEPTED_WARNINGS.contains(QString::fromStdString(warning))) << warning;
        EXPECT_NE(nullptr, dialog().findChild<NBPStateConfigControllerSorn*>());
        QTabWidget* tabs = widget<QTabWidget>("m_cpu_tabs");
        bool nbTab = false;
        for (int i = 0; i < tabs->count(); ++i)
            nbTab = nbTab || tabs->tabText(i) == "NB PState Settings";
        EXPECT_TRUE(nbTab);
        // Nothing has been saved since the reset, so the 500 comes from start-up itself; the next
        // line checks that the thread received it too.
        EXPECT_EQ(500u, node0Key("Delay"));
        EXPECT_EQ(500, machine->table().nodeColumns().nbColumns().at(0)->nbTransitioner()->thread().delay());
    }
    // gtest evaluates the streamed part only on failure, when there is a first box to show.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// "No Sync", "Attach To Execute All" and 800 ms, saved through the dialog, make Execute All
// start node 0's NB thread with that delay.
TEST_F(SornNBPage, SavedSyncSettingsReachNode0sNBThread)
{
    PStateTableController& table = start("sorn");
    tickCPU0();
    chooseSync(0);
    // Guards the bare index 0 used above, should the entries be reordered.
    ASSERT_EQ("No Sync", widget<QComboBox>("m_NBSyncOrderCmb")->currentText().toStdString());
    widget<QCheckBox>("m_attachToExecChk")->setChecked(true);
    widget<QSpinBox>("m_asyncDelaySpinBox")->setValue(800);
    save();
    EXPECT_EQ(0u, node0Key("SyncOrder"));
    EXPECT_EQ(1u, node0Key("ExecuteAll"));
    EXPECT_EQ(800u, node0Key("Delay"));
    NodeNBTransitioner* nb = table.systemTransitioner()->nbTransitioners().at(0);
    // The save alone already reaches the thread, before anything is started.
    EXPECT_EQ(800, nb->thread().delay());

    config().child("syncmode").setValue<std::string>("Unsynchronized");
    // An empty path keeps the run from writing a log.
    table.systemTransitioner()->setLogFilePath("");
    table.onExecuteAll();
    // The run can fail to start without a box, hence the test for an empty list before front().
    ASSERT_TRUE(table.runControl().isRunning()) << (boxes.empty() ? std::string() : boxes.front());
    EXPECT_TRUE(nb->thread().isRunning());
    EXPECT_EQ(800, nb->thread().delay());
    table.onStopAll();
    // Stopping is followed by waiting for the NB thread and then every core thread, so none is
    // left running when the machine is destroyed.
    EXPECT_TRUE(nb->thread().wait(WAIT_MS));
    for (CoreTransitioner* core : table.systemTransitioner()->coreTransitioners())
        EXPECT_TRUE(core->thread().wait(WAIT_MS));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(SornNBPage, TheNBColumnsGearOpensTheNBPage)
{
    PStateTableController& table = start("sorn");
    QTabWidget* inner = widget<QTabWidget>("m_cpu_tabs");
    // Moves away from the NB tab first, so that the gear has to bring it back.
    inner->setCurrentIndex(0);
    ASSERT_NE("NB PState Settings", inner->tabText(inner->currentIndex()).toStdString());
    table.nodeColumns().nbColumns().at(0)->configButton()->click();
    EXPECT_TRUE(dialog().isVisible());
    // The gear has two levels to set: the outer tab "cpu" and the NB tab inside it.
    EXPECT_EQ("cpu", widget<QTabWidget>("m_tabs")->currentWidget()->objectName().toStdString());
    EXPECT_EQ("NB PState Settings", inner->tabText(inner->currentIndex()).toStdString());
    dialog().hide();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// NbPsCtrlDis first, then the NBP1 VID: the page writes it, reloads the NB P-states through
// the table, and the NB column shows the new voltage on states of the new list.
TEST_F(SornNBPage, ASavedNBVidReachesTheNBColumn)
{
    PStateTableController& table = start("sorn");
    int relayed = 0;
    // Counts how often the dialog announces reloaded NB P-states.
    QObject::connect(&dialog(), &ConfigController::nbpstatesLoaded, [&relayed] { ++relayed; });
    tickCPU0();
    widget<QCheckBox>("m_NbPsCtrlDis")->setChecked(true);
    save();
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    NBPStateLabelsController* labels = table.nodeColumns().nbLabelColumns().at(0);
    ASSERT_EQ(2, labels->rowCount());
    // The starting voltage, so that the later 0.950 V can only come from the save.
    EXPECT_EQ("1.100 V", labels->label(1)->voltageText().toStdString());

    chooseVid(1, 0x30);
    save();
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    // The NBP1 VID is read from bits 8 to 14 of function 6, register 0x90: the shift drops the low
    // 8 bits and 0x7F keeps 7.
    EXPECT_EQ(0x30u, (machine->machine().peekNode(0, 6, 0x90) >> 8) & 0x7Fu);
    EXPECT_GE(relayed, 1);
    labels = table.nodeColumns().nbLabelColumns().at(0);
    ASSERT_EQ(2, labels->rowCount());
    // A VID step is 12.5 mV down from 1.550 V: 0x30 is 48, and 1.550 - 48 * 0.0125 = 0.950.
    EXPECT_EQ("0.950 V", labels->label(1)->voltageText().toStdString());

    // The column refreshes and clicks on the states of the new list.
    NBButtons* column = table.nodeColumns().nbColumns().at(0);
    column->update();
    ASSERT_EQ(2, column->buttons().size());
    EXPECT_EQ(QColor(Qt::green), column->buttons()[0]->color());
    column->buttons()[1]->click();
    column->update();
    EXPECT_EQ(QColor(Qt::green), column->buttons()[1]->color());
    // Bit 2 of register 0x98 shows that the click reached the hardware and not just the button's
    // colour.
    EXPECT_EQ(1u, (machine->machine().peekNode(0, 6, 0x98) >> 2) & 1u);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A loaded configuration writes node 0's NBP1 VID; the NB column shows the loaded voltage.
TEST_F(SornNBPage, ALoadedNBVidReachesTheNBColumn)
{
    for (const char* preset : {"sorn", "pirk"}) {
        SCOPED_TRACE(preset);
        Configuration::resetForTesting();
        PStateTableController& table = start(preset);
        tickCPU0();
        // As in the save test, NbPsCtrlDis is saved before the VID is changed.
        widget<QCheckBox>("m_NbPsCtrlDis")->setChecked(true);
        save();
        ASSERT_TRUE(boxes.empty()) << boxes.front();
        // If the preset already showed 1.150 V, the final check would prove nothing.
        ASSERT_NE("1.150 V", table.nodeColumns().nbLabelColumns().at(0)->label(1)->voltageText().toStdString());

        // Written straight to the configuration, past the page, as a loaded one would be. 0x20 is
        // 32, and 1.550 - 32 * 0.0125 = 1.150 V.
        config().child("NodeSetting").child("Node0").child("NBVid1").setValue<unsigned int>(0x20);
        table.onConfigLoaded();
        ASSERT_TRUE(boxes.empty()) << boxes.front();
        EXPECT_EQ(0x20u, (machine->machine().peekNode(0, 6, 0x90) >> 8) & 0x7Fu);
        NBPStateLabelsController* labels = table.nodeColumns().nbLabelColumns().at(0);
        ASSERT_EQ(2, labels->rowCount());
        EXPECT_EQ("1.150 V", labels->label(1)->voltageText().toStdString());
    }
}

// NB P-states gone from the hardware: the reload fails, the page is not told, and the NB
// column keeps the states it shows.
TEST_F(SornNBPage, AFailedNBReloadKeepsTheColumnAndThePagesList)
{
    PStateTableController& table = start("sorn");
    int relayed = 0;
    QObject::connect(&dialog(), &ConfigController::nbpstatesLoaded, [&relayed] { ++relayed; });
    // Kept to compare identity: a failed reload must leave the very same list installed.
    NBPStateTable::NBPStateTableList* tables = table.systemTransitioner()->nbPStateTables();
    // Clears bit 31 alone and writes the other bits back as read, so nothing but the enable state
    // changes.
    machine->machine().pokeNode(0, 6, 0x90, machine->machine().peekNode(0, 6, 0x90) & ~(1u << 31));
    table.loadNBPStates();
    EXPECT_EQ(0, relayed);
    EXPECT_EQ(tables, table.systemTransitioner()->nbPStateTables());
    ASSERT_EQ(2, table.nodeColumns().nbLabelColumns().at(0)->rowCount());
    NBButtons* column = table.nodeColumns().nbColumns().at(0);
    // The column must still be able to refresh on the kept states after the failure.
    column->update();
    EXPECT_EQ(2, column->buttons().size());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

} // namespace

// Cancel drops every edit of the settings dialog's NB, transition and boost pages: each box
// shows again what it showed, and the configuration (so a file saved next, and the next run)
// holds what it held.

#include "app/Configuration.h"
#include "app/ConfigurationFile.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/NBButtons.h"
#include "highlevel/ui/mainwindow/NodeColumns.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "transition/NBPStateTransitionThread.h"
#include "transition/NodeNBTransitioner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A widget by its object name, or a cell widget of a table as "<table>@<row>,<column>".
QWidget* findWidget(QWidget& dialog, const QString& name)
{
    // indexOf gives -1 for a plain object name, which is then searched among all descendants.
    // "m_NBPStates@0,2" instead splits into the table m_NBPStates, row 0 and column 2.
    const int at = name.indexOf('@');
    if (at < 0)
        return dialog.findChild<QWidget*>(name);
    QTableWidget* table = dialog.findChild<QTableWidget*>(name.left(at));
    const QStringList cell = name.mid(at + 1).split(',');
    // A missing table and a cell without a widget both come back as null, so a caller has to test
    // the result before using it.
    return table ? table->cellWidget(cell.at(0).toInt(), cell.at(1).toInt()) : nullptr;
}

// The value a widget shows, as text that can be compared. A combo box gives its index as well as
// its text, so a move between two entries of equal text still counts as a change. A widget of
// another kind gives an empty string both before and after an edit, which the check after edit()
// in the test reports as a failure.
QString shown(QWidget* widget)
{
    if (QSpinBox* spin = qobject_cast<QSpinBox*>(widget))
        return QString::number(spin->value());
    if (QComboBox* combo = qobject_cast<QComboBox*>(widget))
        return QString::number(combo->currentIndex()) + " " + combo->currentText();
    if (QCheckBox* check = qobject_cast<QCheckBox*>(widget))
        return QString::number(int(check->checkState()));
    if (QLineEdit* line = qobject_cast<QLineEdit*>(widget))
        return line->text();
    return QString();
}

// What a user does to the widget: another value, with the signals a user's edit gives.
void edit(QWidget* widget)
{
    if (QSpinBox* spin = qobject_cast<QSpinBox*>(widget)) {
        // Goes to the maximum, or to the minimum when already there, so the value changes for any
        // range of more than one value.
        spin->setValue(spin->value() == spin->maximum() ? spin->minimum() : spin->maximum());
    } else if (QComboBox* combo = qobject_cast<QComboBox*>(widget)) {
        // Steps to the next entry and wraps: with 3 entries, index 2 becomes (2 + 1) % 3 = 0. The
        // list must not be empty, because its count is the divisor.
        const int index = (combo->currentIndex() + 1) % combo->count();
        combo->setCurrentIndex(index);
        // setCurrentIndex emits only the signals for a changed index; activated and textActivated
        // belong to a user's choice. They are emitted by hand so that slots connected to them run
        // too.
        emit combo->activated(index);
        emit combo->textActivated(combo->currentText());
    } else if (QCheckBox* check = qobject_cast<QCheckBox*>(widget)) {
        // click() emits clicked besides toggled, which setChecked would not do. It has no effect
        // on a disabled box, hence the isEnabled check before each edit.
        check->click();
    } else if (QLineEdit* line = qobject_cast<QLineEdit*>(widget)) {
        line->setText(line->text() == "7" ? "8" : "7");
        // setText emits textChanged but not textEdited, which Qt keeps for typed input.
        emit line->textEdited(line->text());
    }
}

// A file that can't be opened reads as empty, just like an empty one, so saved() checks the result
// of the save first.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of two saved files that differ, for a short failure message; empty when equal.
std::string changedLines(const QByteArray& before, const QByteArray& after)
{
    const QList<QByteArray> was = before.split('\n');
    const QList<QByteArray> is = after.split('\n');
    // Equal counts are needed before the loop, which uses one index for both lists.
    if (was.size() != is.size())
        return "another number of lines";
    std::string changed;
    for (int i = 0; i < was.size(); ++i) {
        if (was[i] != is[i])
            changed += was[i].trimmed().toStdString() + " -> " + is[i].trimmed().toStdString() + "\n";
    }
    return changed;
}

// One settings page under test, named by the preset that the machine is built with. Each edit is
// cancelled and checked before the next one begins.
struct Page
{
    const char* preset;
    // Each entry: the widgets one edit goes through, in order.
    std::vector<QStringList> edits;
};

const QStringList SORN_NB_FIELDS = {"m_NbPsCtrlDis",         "m_NbPs0ResTmrMinCmb", "m_NbPs1ResTmrMinCmb",
                                    "m_NbPsC0TimerCmb",      "m_NbPsNonC0TimerCmb", "m_CpuPstateThrEnCheck",
                                    "m_NbPs1N0TransDmaChk",  "m_NbPs1GnbSlowIgnChk", "m_NbPsForceReqChk",
                                    "m_attachToExecChk",     "m_NBPStates@0,0",     "m_NBPStates@1,0"};
const QStringList F5X170_FIELDS = {"m_SwNbPstateLoDis", "m_NbPstateDisOnP0", "m_NbPstateThreshold", "m_NbPstateHi",
                                   "m_nbpstatelo",      "m_nbpstatemaxval",  "m_NBPStates@0,0",     "m_NBPStates@0,1",
                                   "m_NBPStates@0,2",   "m_NBPStates@0,3"};

// Makes every name an edit of its own, so {"a", "b"} becomes {{"a"}, {"b"}} and each widget is
// cancelled alone. Widgets that must be changed together, as in SORN_NB_SYNC, are written out
// instead.
std::vector<QStringList> oneEach(const QStringList& names)
{
    std::vector<QStringList> edits;
    for (const QString& name : names)
        edits.push_back({name});
    return edits;
}

// Takes the first list by value, so appending to it leaves the shared constants unchanged when
// several lists are chained.
std::vector<QStringList> operator+(std::vector<QStringList> first, const std::vector<QStringList>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The NB sync settings of the Sorn page: the delay, and a threshold chosen with core sync.
const std::vector<QStringList> SORN_NB_SYNC = {{"m_asyncDelaySpinBox"}, {"m_NBSyncOrderCmb", "m_NBCPUSyncCmb"}};
const std::vector<QStringList> SORN_BOOST = oneEach({"m_NumBoostStatesCmb", "m_BoostSrcCmb", "m_CpbDisCheck"});
const std::vector<QStringList> SORN_TRANSITION =
    oneEach({"m_vsRampSlamTime", "chkPkgC6Dis", "chkCoreC6Dis", "chkCstPminEn"});

class CancelDropsEdits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Records each message box and answers it with its default, so no box waits for a user.
        // The handler captures this fixture, so TearDown has to remove it before the fixture is
        // gone.
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes.push_back(request.title.toStdString() + ": " + request.text.toStdString());
            return MessageBoxes::defaultAnswer(request);
        });
        snapshot = dir.filePath("snapshot.vnx");
    }
    void TearDown() override
    {
        // The machine goes first, while the handler is still installed and before the
        // configuration is reset.
        machine.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
        Configuration::resetForTesting();
    }
    PStateTableController& start(const char* preset)
    {
        // Destroys the old machine before the new one is built. With the second reset alone, the
        // new machine would be constructed while the old one still existed.
        machine.reset();
        machine.reset(new GridTestMachine(preset));
        PStateTableController& table = machine->table();
        // With the timer stopped, no timed update can come between the readings before and after
        // an edit.
        table.updateTimer().stop();
        dialog().show();
        return table;
    }
    ConfigController& dialog() { return *machine->table().configController(); }
    // Calls the slot by its name through the meta-object. Dialog and test share a thread, so
    // onCancel has finished when this returns.
    void cancel() { QMetaObject::invokeMethod(&dialog(), "onCancel"); }
    // The configuration as File > Save As would write it now.
    QByteArray saved()
    {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so can't be used
        // in a function that returns one.
        EXPECT_TRUE(ConfigurationFile().save(snapshot));
        return contentOf(snapshot);
    }
    NodeNBTransitioner* node0NB() { return machine->table().nodeColumns().nbColumns().at(0)->nbTransitioner(); }

    QTemporaryDir dir;
    QString snapshot;
    std::unique_ptr<GridTestMachine> machine;
    std::vector<std::string> boxes;
};

TEST_F(CancelDropsEdits, EveryBoxAndKeyIsAsBefore)
{
    const Page pages[] = {
        {"sorn", oneEach(SORN_NB_FIELDS) + SORN_NB_SYNC + SORN_BOOST + SORN_TRANSITION},
        {"pirk", SORN_NB_SYNC + SORN_BOOST + oneEach({"m_vsRampSlamTime", "chkPkgC6Dis"})},
        {"pirk2", SORN_NB_SYNC + oneEach({"m_NBPStates@0,0", "m_vsRampSlamTime"})},
        {"cadi", oneEach(F5X170_FIELDS + QStringList{"m_vsRampSlamTime", "cmbTdpLimitPState", "chkApmMasterEn",
                                                     "cmbBoostSrc", "cmbNumBoostStates", "lnCSampleTimer",
                                                     "lineMinResTimer", "cmbCStateBoost",
                                                     "cmbCStateCnt", "m_CpbDisCheck"})},
        {"mure", oneEach(F5X170_FIELDS + QStringList{"m_fastMstateDisdct0", "m_fastMstateDisdct1"})},
        {"vesk", oneEach({"m_SlamVidMode", "m_vsRampTime", "m_PllLockTime", "m_vsSlamTime", "m_NumBoostStatesCmb",
                          "m_BoostSrcCmb", "m_CpbDisCheck"})},
        {"taly", oneEach({"m_vsSlamTime", "m_altVidSlamTime"})},
        {"brix", oneEach({"m_writeToPort80", "m_rampVoltOffset", "m_isochronusReliefTime", "m_voltStabilizationTime",
                          "m_stopGrantTimeoutCount"})},
    };
    for (const Page& page : pages) {
        start(page.preset);
        for (const QStringList& names : page.edits) {
            SCOPED_TRACE(std::string(page.preset) + " " + names.join(" then ").toStdString());
            std::vector<QWidget*> widgets;
            std::vector<QString> before;
            for (const QString& name : names) {
                widgets.push_back(findWidget(dialog(), name));
                ASSERT_NE(nullptr, widgets.back());
            }
            // All widgets are read before the first edit, since changing one may change what the
            // next one shows.
            for (QWidget* widget : widgets)
                before.push_back(shown(widget));
            const QByteArray keys = saved();
            for (size_t i = 0; i < widgets.size(); ++i) {
                // Checked just before each widget's turn, not up front, because an earlier edit of
                // the same entry may be what enables it. isHidden is true only for a widget hidden
                // explicitly, so one on a tab that isn't current passes.
                ASSERT_TRUE(widgets[i]->isEnabled() && !widgets[i]->isHidden());
                edit(widgets[i]);
                // An edit that changed nothing would let the comparison after the cancel pass
                // without testing anything.
                ASSERT_NE(before[i], shown(widgets[i]));
            }
            cancel();
            // Found again: a page may build its rows anew.
            for (int i = 0; i < names.size(); ++i) {
                QWidget* widget = findWidget(dialog(), names[i]);
                ASSERT_NE(nullptr, widget);
                EXPECT_EQ(before[size_t(i)].toStdString(), shown(widget).toStdString()) << names[i].toStdString();
            }
            // Compares whole saved files, so a key that no box of the page shows is covered too.
            EXPECT_EQ("", changedLines(keys, saved()));
        }
        // The streamed message is evaluated only on failure, so front() is not called on an empty
        // list.
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
}

// After a cancelled edit of the delay, the next change of the settings gives node 0's NB
// thread the delay it had, not the one cancelled.
TEST_F(CancelDropsEdits, ACancelledNBDelayNeverReachesTheNBThread)
{
    for (const char* preset : {"sorn", "pirk", "pirk2"}) {
        SCOPED_TRACE(preset);
        start(preset);
        // Read from the thread itself before the edit, as the value that must survive both the
        // cancel and the later save.
        const int delay = node0NB()->thread().delay();
        dialog().findChild<QSpinBox*>("m_asyncDelaySpinBox")->setValue(7000);
        cancel();
        dialog().show();
        // Saves without a new edit, so a cancelled 7000 still held anywhere in the dialog would
        // now reach the thread.
        dialog().findChild<QPushButton*>("m_general_save")->click();
        EXPECT_EQ(delay, node0NB()->thread().delay());
        EXPECT_EQ(delay, dialog().findChild<QSpinBox*>("m_asyncDelaySpinBox")->value());
    }
}

} // namespace

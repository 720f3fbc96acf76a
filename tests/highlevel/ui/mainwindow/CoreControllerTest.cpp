/*
 * Drives one column of the P-state grid on a simulated machine and judges it by what a user sees:
 * button colours, enabled buttons, pop-ups and signals. The shared fixture takes the table's first
 * column and refreshes it once, so a test starts from the row lit for the core's present state.
 * From there a test clicks, posts messages from a worker thread or emits table signals, then reads
 * the lit row again. Worker messages take effect only once the test delivers the posted events,
 * and a core moved by another thread shows up after a call to update().
 */
#include "app/Configuration.h"
#include "highlevel/ui/mainwindow/CoreController.h"
#include "highlevel/ui/mainwindow/EventMessenger.h"
#include "highlevel/ui/mainwindow/PStateButton.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "transition/CoreTransitioner.h"
#include "transition/TransitionMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace
{
const QColor ACTIVE(Qt::green);
const QColor ERROR_COLOR(Qt::red);

// Finds the current state by colour alone and returns -1 when no button is green. Callers that
// index with the result therefore assert that it is at least 0 first. The scan goes on after a
// hit, so that a second green button fails the test instead of passing unseen.
int litRow(CoreController* column)
{
    int row = -1;
    for (int i = 0; i < column->buttons().size(); ++i) {
        if (column->buttons()[i]->color() == ACTIVE) {
            EXPECT_EQ(-1, row) << "two lit buttons";
            row = i;
        }
    }
    return row;
}

class CoreColumn : public ::testing::Test
{
protected:
    CoreColumn()
        : table(machine.table()), column(table.coreControllers().front())
    {
        // The tests refresh by hand, so that nothing changes behind their back.
        table.updateTimer().stop();
        column->update();
    }

    // The order of these members matters: table refers into machine and column is fetched from
    // table, so machine has to be constructed first.
    GridTestMachine machine;
    PStateTableController& table;
    CoreController* column;
};

TEST_F(CoreColumn, PostedMessagesAreHandledOnlyInTheGuiThread)
{
    int lit = litRow(column);
    ASSERT_GE(lit, 0);
    // Any row but the lit one will do: row 1 when row 0 is lit, otherwise row 0. Red on it then
    // cannot be mixed up with the green of the current state.
    PStateButton* target = column->buttons()[lit == 0 ? 1 : 0];
    // The worker reports counts 1 to 4 against this target of 3. Two of them, 3 and 4, reach or
    // pass it, yet finishedLooping may come only once.
    column->setMaxLoops(3);
    int finished = 0;
    QThread* handledIn = nullptr;
    // Connected without a context object, the lambda runs in whichever thread emits the signal, so
    // handledIn records where the message was really handled.
    QObject::connect(column, &CoreController::finishedLooping, [&] {
        ++finished;
        handledIn = QThread::currentThread();
    });

    EventMessenger<TransitionMessage> messenger(column);
    std::thread worker([&] {
        messenger.send(initTransitionResultMessage(target->pstate(), false));
        for (int count = 1; count <= 4; ++count)
            messenger.send(initLoopCountMessage(count));
    });
    // After the join all five messages have been sent, so the checks before delivery cannot pass
    // merely because the worker was late.
    worker.join();
    // Nothing happens until the GUI thread delivers the events.
    EXPECT_NE(ERROR_COLOR, target->color());
    EXPECT_EQ(0, finished);

    QCoreApplication::sendPostedEvents(column);
    EXPECT_EQ(ERROR_COLOR, target->color());
    EXPECT_EQ(1, finished);
    EXPECT_EQ(QCoreApplication::instance()->thread(), handledIn);

    // The failed button keeps its colour while another state is current.
    column->update();
    EXPECT_EQ(ERROR_COLOR, target->color());
    EXPECT_EQ(lit, litRow(column));
}

TEST_F(CoreColumn, WithoutLoopTargetNoLoopReportFinishesAnything)
{
    int finished = 0;
    QObject::connect(column, &CoreController::finishedLooping, [&] { ++finished; });
    EventMessenger<TransitionMessage> messenger(column);
    std::thread worker([&] {
        for (int count = 1; count <= 3; ++count)
            messenger.send(initLoopCountMessage(count));
    });
    worker.join();
    // A bare event with a custom type goes through the same queue and must not count as a finish
    // either. It has to come from the heap, because postEvent takes ownership and deletes it after
    // delivery.
    QCoreApplication::postEvent(column, new QEvent(static_cast<QEvent::Type>(QEvent::User + 1)));
    QCoreApplication::sendPostedEvents(column);
    EXPECT_EQ(0, finished);
}

TEST_F(CoreColumn, SingleStepsMoveTheLitButton)
{
    int start = litRow(column);
    ASSERT_GE(start, 0);
    // Down means the next higher row index, from row 0 to row 1 for example. No update() follows
    // the click, so the click itself has to leave the new row lit.
    column->downButton()->click();
    int down = litRow(column);
    EXPECT_EQ(start + 1, down);
    column->upButton()->click();
    EXPECT_EQ(start, litRow(column));
}

TEST_F(CoreColumn, SoloRunStartsAndStopsTheCoreThroughTheRunButton)
{
    Configuration& config = Configuration::instance();
    config.child("cpuSettings").child("genericTransitionSettings").child("CPU0").child("delay").setValue<int>(5);
    config.child("cpuSettings").child("genericTransitionSettings").child("CPU0").child("transitionOrder")
        .setValue<std::string>("Down");
    // The settings have to be written before this call, which tells the table that the
    // configuration changed.
    table.onConfigChanged();
    QSignalSpy started(&table, SIGNAL(coresStarted(int)));
    QSignalSpy stopped(&table, SIGNAL(coresStopped(int)));
    int start = litRow(column);

    column->runButton()->click();
    EXPECT_TRUE(column->runButton()->isChecked());
    EXPECT_TRUE(column->coreTransitioner()->thread().isRunning());
    ASSERT_EQ(1, started.count());
    EXPECT_EQ(1, started.front().front().toInt());
    EXPECT_FALSE(column->configButton()->isEnabled());

    QElapsedTimer clock;
    clock.start();
    int now = start;
    // Polls instead of sleeping for a fixed time: the loop ends as soon as another row is lit, and
    // gives up after ten seconds so that a stuck core fails the test rather than hanging it.
    while (now == start && clock.elapsed() < 10000) {
        QThread::msleep(5);
        column->update();
        now = litRow(column);
    }
    EXPECT_NE(start, now) << "the core never left its first state";

    // The thread is checked straight after this click without any waiting, so the click must not
    // return before the worker has ended.
    column->runButton()->click();
    EXPECT_FALSE(column->runButton()->isChecked());
    EXPECT_FALSE(column->coreTransitioner()->thread().isRunning());
    EXPECT_EQ(1, stopped.count());
    EXPECT_TRUE(column->configButton()->isEnabled());
}

TEST_F(CoreColumn, RunOfAllCoresLocksTheColumnButtons)
{
    // Only the signal is emitted and no core runs, which tests the column's reaction by itself.
    emit table.allRunning(true);
    EXPECT_FALSE(column->runButton()->isEnabled());
    EXPECT_FALSE(column->upButton()->isEnabled());
    EXPECT_FALSE(column->downButton()->isEnabled());
    emit table.allRunning(false);
    EXPECT_TRUE(column->runButton()->isEnabled());
}

TEST_F(CoreColumn, ConfigureButtonWaitsForBothRunCounters)
{
    // One core run and one NB run overlap here. Ending the core run leaves the other open, so the
    // configure button stays locked until both have stopped.
    column->onCoresStarted(1);
    column->onSoloNBStarted();
    column->onCoresStopped(1);
    EXPECT_FALSE(column->configButton()->isEnabled());
    column->onSoloNBStopped();
    EXPECT_TRUE(column->configButton()->isEnabled());
}
}

#include "highlevel/ui/mainwindow/PStateLabelController.h"
#include "highlevel/ui/mainwindow/PStateLabelsController.h"
#include "highlevel/ui/mainwindow/PStatePopupController.h"

namespace
{
TEST_F(CoreColumn, HoveringAButtonHighlightsItsRowLabelAndShowsThePopup)
{
    PStateButton* button = column->buttons()[2];
    PStateLabelController* label = table.labelColumns().front()->label(2);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_EQ(QPalette::Light, label->backgroundRole());
    EXPECT_TRUE(button->popup()->isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_EQ(QPalette::Window, label->backgroundRole());
    EXPECT_FALSE(button->popup()->isVisible());
}

// The core label's pop-up shows the P-state of the latest refresh, also when the refreshes
// came before it was first wanted and made.
TEST_F(CoreColumn, TheCoreLabelsPopupShowsTheLatestRefresh)
{
    int lit = litRow(column);
    ASSERT_GE(lit, 0);
    column->update();
    // findChild only searches, so this check cannot itself bring the pop-up into being.
    EXPECT_EQ(nullptr, column->label()->findChild<PStatePopupController*>());
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(column->label(), &enter);
    PStatePopupController* popup = column->label()->popup();
    EXPECT_TRUE(popup->isVisible());
    const CorePState* current = column->buttons()[lit]->pstate();
    EXPECT_EQ(QString::asprintf("%d Mhz", static_cast<int>(current->frequency())), popup->m_freqLabel->text());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(column->label(), &leave);
    EXPECT_FALSE(popup->isVisible());
}

// A button's pop-up is made when it is first wanted, with the P-state's values.
TEST_F(CoreColumn, AButtonsPopupIsMadeWhenFirstWanted)
{
    PStateButton* button = column->buttons()[1];
    EXPECT_EQ(nullptr, button->findChild<PStatePopupController*>());
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(button, &enter);
    PStatePopupController* popup = button->findChild<PStatePopupController*>();
    ASSERT_NE(nullptr, popup);
    // Asking for the pop-up afterwards must give the one that hovering made, not a second one.
    EXPECT_EQ(popup, button->popup());
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(QString::asprintf("%d Mhz", static_cast<int>(button->pstate()->frequency())), popup->m_freqLabel->text());
}
}

// A refresh while the core's worker holds it never waits: it keeps the lit button until a
// transition is confirmed, then lights the confirmed state, and reads the core again once free.
TEST_F(CoreColumn, RefreshWhileTheCoreIsHeldShowsTheConfirmedState)
{
    const int start = litRow(column);
    ASSERT_GE(start, 0);
    // Takes the row below, or the one above when the last row is lit: with five buttons, 0 gives 1
    // and 4 gives 3.
    const int other = start + 1 < column->buttons().size() ? start + 1 : start - 1;
    CoreTransitioner* core = column->coreTransitioner();
    CorePState* target = column->buttons()[other]->pstate();
    // These promises fix the order of the two threads: held says the worker has the lock, move
    // lets it change state, moved reports that done, and release lets it give up the lock. Since
    // ok is written before moved is set and read after waiting for it, it needs no lock of its
    // own.
    std::promise<void> held, moved, move, release;
    bool ok = false;
    std::thread worker([&] {
        std::lock_guard<std::recursive_mutex> lock(core->mutex());
        held.set_value();
        move.get_future().wait();
        ok = core->transitionTo(target);
        moved.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    // If this refresh waited for the mutex the test would hang, because the worker keeps it until
    // this same thread sets move and release.
    column->update();
    EXPECT_EQ(start, litRow(column));
    move.set_value();
    moved.get_future().wait();
    EXPECT_TRUE(ok);
    column->update();
    EXPECT_EQ(other, litRow(column));
    release.set_value();
    worker.join();
    column->update();
    EXPECT_EQ(other, litRow(column));
}

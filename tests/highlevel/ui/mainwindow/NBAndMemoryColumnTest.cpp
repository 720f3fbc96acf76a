// The NB column and the memory column on the simulated machine, driven directly (without the
// table controller): layout, the NB run modes, failures and the memory column's buttons.

#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "features/MemoryPState.h"
#include "transition/MemoryPStateOrderedSet.h"
#include "features/MemoryPStateTable.h"
#include "features/MemoryPStateTableListFactoryParam.h"
#include "transition/MemoryPStateTransitioner.h"
#include "transition/NodeMemoryTransitioner.h"
#include "highlevel/ui/mainwindow/MemoryButtons.h"
#include "highlevel/ui/mainwindow/MemoryPStateLabelController.h"
#include "highlevel/ui/mainwindow/MemoryPStateLabelsController.h"
#include "features/NBPStateMure.h"
#include "transition/NBPStateTransitionThread.h"
#include "transition/NodeNBTransitioner.h"
#include "highlevel/ui/mainwindow/MemoryPStateButton.h"
#include "highlevel/ui/mainwindow/NBButtons.h"
#include "highlevel/ui/mainwindow/NBPStateButton.h"
#include "highlevel/ui/mainwindow/NBPStateLabelController.h"
#include "highlevel/ui/mainwindow/NBPStateLabelsController.h"
#include "highlevel/ui/mainwindow/NodeNBLabel.h"
#include "platform/sim/NBPStateRequestPart.h"
#include "tests/transition/NBSetup.h"
#include "tests/features/NBTestMachine.h"
#include "transition/NBPStateUpOrderer.h"

#include <QGridLayout>
#include <QSignalSpy>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Changes the configuration tree only. A column is told of the new values by onConfigChanged(),
// which the mode test leaves out in its unconfigured case.
void setNode0(unsigned int syncOrder, unsigned int executeAll)
{
    Configuration& config = Configuration::instance();
    config.child("NodeSetting").child("Node0").child("SyncOrder").setValue<unsigned int>(syncOrder);
    config.child("NodeSetting").child("Node0").child("ExecuteAll").setValue<unsigned int>(executeAll);
}

// The result is -1 when the grid does not hold the widget, because the row then keeps its initial
// value.
int rowOf(QGridLayout* grid, QWidget* widget)
{
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
    return row;
}

// One NB column of a machine's first node on a frame with a grid, as the table lays it out.
class NBColumnFixture
{
public:
    explicit NBColumnFixture(const QString& preset) : setup(preset)
    {
        // The reset comes before the column is built, so no setting left by an earlier test can
        // reach it.
        Configuration::resetForTesting();
        node().setOrderer(new NBPStateUpOrderer(&node()));
        // With no delay, a running thread does not hold the tests up.
        node().setDelay(0);
        column.reset(new NBButtons(&setup.platform.accessor(), &node(), &frame));
    }
    ~NBColumnFixture()
    {
        // The thread is stopped first, since the column that takes part in its run is about to be
        // deleted.
        node().thread().stopAndWait();
        column.reset();
        Configuration::resetForTesting();
    }

    NodeNBTransitioner& node() { return setup.controller(0); }
    // Puts the labels in grid column 0 and the NB column in grid column 1, both starting at the
    // given row. The labels come first because the NB column is laid out against them. Call it
    // once per fixture, as a widget takes only one layout.
    void layOut(int row = 0)
    {
        grid = new QGridLayout(&frame);
        labels.reset(new NBPStateLabelsController(&frame));
        labels->addToLayout(setup.orderedSet.get(), grid, row);
        column->addToLayout(labels.get(), grid, row, 1);
    }

    // The order of the members matters. The labels and the column are children of the frame but
    // are owned here, so they must be destroyed before the frame, which would otherwise delete
    // them a second time. The setup goes last because the column uses its node and accessor.
    nbtest::NBSetup setup;
    QWidget frame;
    QGridLayout* grid = nullptr;
    std::unique_ptr<NBPStateLabelsController> labels;
    std::unique_ptr<NBButtons> column;
};

TEST(NBColumn, StateMissingFromTheTableLeavesAnEmptyCell)
{
    NBColumnFixture f("mure");
    ASSERT_EQ(2u, f.setup.table(0).size());
    // A third state between the node's two, which the node's table lacks.
    std::unique_ptr<NBPStateMure> middle(static_cast<NBPStateMure*>(f.setup.table(0)[0]->clone()));
    // Lowering the FID of a copy of the first state by two places the new state between the two
    // real ones in the ordered set.
    middle->setFid(uint8_t(middle->fid() - 2));
    middle->setIndex(3);
    // The set holds a bare pointer, and the state stays owned by this test.
    f.setup.orderedSet->insert(middle.get());
    ASSERT_EQ(3u, f.setup.orderedSet->size());
    // A start row other than zero shows that the offset reaches every cell. Here the header is in
    // row 2, the buttons are in rows 3 and 5, the gap is in row 4 and the button container is in
    // row 6.
    const int row = 2;
    f.layOut(row);

    ASSERT_EQ(2, f.column->buttons().size());
    EXPECT_EQ(row, rowOf(f.grid, f.column->label()));
    EXPECT_EQ(row + 1, rowOf(f.grid, f.column->buttons()[0]));
    EXPECT_EQ(row + 3, rowOf(f.grid, f.column->buttons()[1]));
    // The missing state must leave a spacer in the cell, so that the buttons below stay level with
    // their labels.
    QLayoutItem* gap = f.grid->itemAtPosition(row + 2, 1);
    ASSERT_NE(nullptr, gap);
    EXPECT_NE(nullptr, gap->spacerItem());
    EXPECT_EQ(row + 4, rowOf(f.grid, f.column->buttonContainer()));
    EXPECT_EQ("0", f.column->label()->text());
    // The label column: header, one label per element, each with the element's values.
    EXPECT_EQ(row, rowOf(f.grid, f.labels->header()));
    EXPECT_EQ("Node (Node ID):", f.labels->header()->text());
    ASSERT_EQ(3, f.labels->rowCount());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(row + 1 + i, rowOf(f.grid, f.labels->label(i)));
    EXPECT_EQ("1600 MHz", f.labels->label(1)->frequencyText());

    // The state is freed before the fixture, so the column, the labels and finally the set must
    // let go of it first.
    f.column->clearNBPStates();
    f.labels->clearLabels();
    f.setup.orderedSet->erase(middle.get());
}

TEST(NBColumn, WithoutNBSteppingOnlyTheGearShowsAndClicksDoNothing)
{
    NBColumnFixture f("cadi");
    f.layOut();
    EXPECT_FALSE(f.column->hasMessenger());
    // isHidden() is used because the frame is never shown in this test, and isVisible() would be
    // false for every button.
    EXPECT_FALSE(f.column->configButton()->isHidden());
    EXPECT_TRUE(f.column->upButton()->isHidden());
    EXPECT_TRUE(f.column->downButton()->isHidden());
    EXPECT_TRUE(f.column->runButton()->isHidden());
    ASSERT_FALSE(f.column->buttons().isEmpty());
    QSignalSpy failed(f.column.get(), SIGNAL(nbpstateFailed(NBPState*)));
    for (NBPStateButton* button : f.column->buttons()) {
        button->click();
        // A column without NB stepping must ignore the click altogether: no red button, and below
        // no failure signal either.
        EXPECT_NE(QColor(Qt::red), button->color());
    }
    EXPECT_EQ(0, failed.count());
}

TEST(NBColumn, RefusedTransitionTurnsItsButtonRedUntilItBecomesCurrent)
{
    NBColumnFixture f("mure");
    f.layOut();
    EXPECT_TRUE(f.column->hasMessenger());
    // The refresh turns the current state's button green, which lets the loop pick a button that
    // is not current.
    f.column->update();
    NBPStateButton* target = nullptr;
    for (NBPStateButton* button : f.column->buttons()) {
        if (button->color() != QColor(Qt::green))
            target = button;
    }
    ASSERT_NE(nullptr, target);
    // The simulated NB now accepts a request but never reaches the requested state, so the
    // transition fails.
    nbtest::requestPart(f.setup.platform.machine())->setNeverSettle(true);
    target->click();
    EXPECT_EQ(QColor(Qt::red), target->color());
    // An ordinary refresh must not wipe out the failure while the state is still not the current
    // one.
    f.column->update();
    EXPECT_EQ(QColor(Qt::red), target->color());

    nbtest::requestPart(f.setup.platform.machine())->setNeverSettle(false);
    target->click();
    EXPECT_EQ(QColor(Qt::green), target->color());
}

// One combination of settings and its expected outcome. configured tells whether the column is
// notified of the settings, and withCores whether a run counts as one together with the cores or
// as a solo run.
struct ModeCase
{
    bool configured;
    unsigned int syncOrder;
    unsigned int executeAll;
    bool withCores;
};

// GoogleTest finds this function through the type's namespace and uses it to describe a failing
// case; without it the raw bytes would be printed.
void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << "configured " << c.configured << ", sync order " << c.syncOrder << ", execute all " << c.executeAll
        << ", with cores " << c.withCores;
}

class NBColumnModes : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P(NBColumnModes, RunStepStopAndLockFollowTheNode0Settings)
{
    const ModeCase& c = GetParam();
    NBColumnFixture f("mure");
    f.layOut();
    setNode0(c.syncOrder, c.executeAll);
    if (c.configured)
        f.column->onConfigChanged();
    // Of the cases listed below, only sync order 0 with execute all 1 meets this. Sync order 1
    // runs with the cores too, yet takes no part in the all-up and all-down steps.
    const bool stepsWithAll = c.configured && c.syncOrder == 0 && c.executeAll == 1;

    // All-up steps only when the NB runs beside every core.
    const uint64_t before = nbtest::requestPart(f.setup.platform.machine())->requestCount();
    // Both directions are tried because the node may already be at one end of its table, where a
    // step that way has nothing to request.
    f.column->onUp();
    f.column->onDown();
    EXPECT_EQ(stepsWithAll, nbtest::requestPart(f.setup.platform.machine())->requestCount() > before);

    QSignalSpy runStarted(f.column.get(), SIGNAL(runStarted()));
    QSignalSpy soloStarted(f.column.get(), SIGNAL(solorunStarted()));
    QSignalSpy runStopped(f.column.get(), SIGNAL(runStopped()));
    QSignalSpy soloStopped(f.column.get(), SIGNAL(solorunStopped()));
    // Checking the button starts the run, so the signal spies have to exist before this line.
    f.column->runButton()->setChecked(true);
    EXPECT_TRUE(f.node().thread().isRunning());
    EXPECT_EQ(c.withCores ? 1 : 0, runStarted.count());
    EXPECT_EQ(c.withCores ? 0 : 1, soloStarted.count());

    f.column->onRunAllToggled(true);
    // While everything runs, a column that belongs to the common run locks its own buttons, and a
    // solo column keeps them usable.
    EXPECT_EQ(!c.withCores, f.column->runButton()->isEnabled());
    EXPECT_EQ(!c.withCores, f.column->upButton()->isEnabled());
    f.column->onRunAllToggled(false);

    // The common stop ends only a run made with the cores. A solo run goes on with its button
    // checked until onstopNB() is called.
    f.column->onStop();
    EXPECT_EQ(!c.withCores, f.column->runButton()->isChecked());
    f.column->onstopNB();
    EXPECT_FALSE(f.column->runButton()->isChecked());
    EXPECT_FALSE(f.node().thread().isRunning());
    // A run with the cores was already ended by onStop(), so the second stop must not signal again
    // and the count stays at 1.
    EXPECT_EQ(c.withCores ? 1 : 0, runStopped.count());
    EXPECT_EQ(c.withCores ? 0 : 1, soloStopped.count());
}

// The first case writes the same settings as the fifth but never notifies the column, so it still
// runs solo. The others cover sync orders 0, 1 and 2 after notification.
INSTANTIATE_TEST_SUITE_P(Settings, NBColumnModes,
                         ::testing::Values(ModeCase{false, 1, 1, false}, ModeCase{true, 0, 0, false},
                                           ModeCase{true, 0, 1, true}, ModeCase{true, 1, 0, true},
                                           ModeCase{true, 1, 1, true}, ModeCase{true, 2, 1, false}));

TEST(NBColumn, GearFollowsBothRunCounters)
{
    NBColumnFixture f("mure");
    QToolButton* gear = f.column->configButton();
    // Four running cores and one solo NB are counted separately. Stopping the four cores leaves
    // the NB count at one, so the gear stays disabled until that run ends too.
    f.column->onCoresStarted(4);
    f.column->onSoloNBStarted();
    EXPECT_FALSE(gear->isEnabled());
    f.column->onCoresStopped(4);
    EXPECT_FALSE(gear->isEnabled());
    f.column->onSoloNBStopped();
    EXPECT_TRUE(gear->isEnabled());
}

TEST(NBColumn, LoopReportChangesNothing)
{
    NBColumnFixture f("mure");
    f.layOut();
    QSignalSpy failed(f.column.get(), SIGNAL(nbpstateFailed(NBPState*)));
    QSignalSpy looped(f.column.get(), SIGNAL(finishedLooping()));
    EventMessenger<NBTransitionMessage> messenger(f.column.get());
    // A loop count and a successful transition are both harmless reports and must raise neither
    // signal.
    messenger.send(NBTransitionMessage{NBTransitionMessage::LOOP_COUNT, 1, nullptr, true});
    messenger.send(initTransitionResultMessage(f.setup.table(0)[0], true));
    // The messages are posted to the column, and this call delivers them at once without running
    // an event loop.
    QCoreApplication::sendPostedEvents(f.column.get());
    EXPECT_EQ(0, failed.count());
    EXPECT_EQ(0, looped.count());
    // The failed result is the counter-check: it shows that messages do arrive, so the zero counts
    // above mean something.
    messenger.send(initTransitionResultMessage(f.setup.table(0)[0], false));
    QCoreApplication::sendPostedEvents(f.column.get());
    EXPECT_EQ(1, failed.count());
}

} // namespace

namespace {

// The memory part of "mure" built as the transition engine builds it, and its one column.
class MemoryColumnFixture
{
public:
    // Each step needs the one before it: the ordered set is built from the tables, the node is
    // initialised with the blank states, the table and the set, and the column is built on the
    // node.
    MemoryColumnFixture() : platform("mure")
    {
        Configuration::resetForTesting();
        SystemAccessor& accessor = platform.accessor();
        driver.reset(FamilyFactory<MemoryPStateTransitioner, SystemAccessor>::createForSystem(accessor, accessor));
        blanks.reset(FamilyFactory<MemoryPState::MemoryPStateList, SystemAccessor>::createForSystem(accessor, accessor));
        tables.reset(FamilyFactory<MemoryPStateTable::MemoryPStateTableList, MemoryPStateTableListFactoryParam>::
                         createForSystem(accessor, MemoryPStateTableListFactoryParam(&accessor, 0)));
        orderedSet.reset(new MemoryPStateOrderedSet(*tables, 0));
        node.reset(new NodeMemoryTransitioner(driver.get()));
        // The node receives bare pointers, so the lists and the set have to outlive it.
        node->init(blanks->front(), tables->front(), orderedSet.get());
        column.reset(new MemoryButtons(&accessor, node.get(), &frame));
        grid = new QGridLayout(&frame);
        labels.reset(new MemoryPStateLabelsController(&frame));
        labels->addToLayout(orderedSet.get(), grid, 0);
        column->addToLayout(labels.get(), grid, 0, 1);
    }
    ~MemoryColumnFixture() { Configuration::resetForTesting(); }

    // Members are destroyed in reverse order, so the column and the labels go before the frame and
    // the node, and the node before the tables, the lists and the driver it was given.
    SimulatedPlatform platform;
    std::unique_ptr<MemoryPStateTransitioner> driver;
    std::unique_ptr<MemoryPState::MemoryPStateList> blanks;
    std::unique_ptr<MemoryPStateTable::MemoryPStateTableList> tables;
    std::unique_ptr<MemoryPStateOrderedSet> orderedSet;
    std::unique_ptr<NodeMemoryTransitioner> node;
    QWidget frame;
    QGridLayout* grid = nullptr;
    std::unique_ptr<MemoryPStateLabelsController> labels;
    std::unique_ptr<MemoryButtons> column;
};

TEST(MemoryColumn, ShowsM0AndM1WithTheCurrentOneLitAndOnlyTheGear)
{
    MemoryColumnFixture f;
    ASSERT_EQ(2, f.column->buttons().size());
    EXPECT_EQ("M0", f.column->buttons()[0]->caption());
    EXPECT_EQ("M1", f.column->buttons()[1]->caption());
    EXPECT_EQ("533 MHz", f.labels->label(0)->frequencyText());
    EXPECT_EQ("400 MHz", f.labels->label(1)->frequencyText());
    // The header is in row 0 and the two states are in rows 1 and 2, which leaves row 3 for the
    // button container.
    EXPECT_EQ(3, rowOf(f.grid, f.column->buttonContainer()));
    EXPECT_FALSE(f.column->configButton()->isHidden());
    EXPECT_TRUE(f.column->upButton()->isHidden());
    EXPECT_TRUE(f.column->downButton()->isHidden());
    EXPECT_TRUE(f.column->runButton()->isHidden());

    f.column->update();
    EXPECT_EQ(QColor(Qt::green), f.column->buttons()[0]->color());
    EXPECT_EQ(QColor(Qt::white), f.column->buttons()[1]->color());

    // A click requests nothing and changes nothing.
    QSignalSpy changed(f.column.get(), SIGNAL(currentMemoryPStateChanged(MemoryPState*)));
    // The refresh above has already read the hardware, so the trace is emptied to show just what
    // the click does.
    f.platform.machine().clearTrace();
    // M1 is clicked because it is not current; a click on M0 could not reveal an unwanted change.
    f.column->buttons()[1]->click();
    EXPECT_EQ(0, changed.count());
    EXPECT_EQ(QColor(Qt::white), f.column->buttons()[1]->color());
    for (const sim::TraceEntry& entry : f.platform.machine().trace())
        EXPECT_FALSE(entry.write);

    // A failed read keeps the colours.
    f.platform.machine().addFault(sim::Fault::pci(0, 2, 0x2E0, sim::Access::Read));
    // With the register unreadable, the refresh must neither signal a change nor take the light
    // off M0.
    f.column->update();
    EXPECT_EQ(0, changed.count());
    EXPECT_EQ(QColor(Qt::green), f.column->buttons()[0]->color());
}

} // namespace

#include "highlevel/ui/mainwindow/MemoryPStatePopupController.h"
#include "highlevel/ui/mainwindow/NBPStatePopupController.h"

namespace {

// Hovering an NB or memory button lights its row label. Its pop-up has nothing to show: it is
// made on the first hover, as a core button's is, and stays hidden.
template <class Popup, class Button>
void expectHoverLightsTheRowAndKeepsThePopupHidden(Button* button, RowLabel* label)
{
    // Before the first hover no pop-up may exist, which shows that it is not created together with
    // the button.
    EXPECT_EQ(nullptr, button->template findChild<Popup*>());
    QEvent enter(QEvent::Enter);
    // The event is sent directly, so the result is there when the call returns and no real pointer
    // has to move.
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_EQ(QPalette::Light, label->backgroundRole());
    Popup* popup = button->template findChild<Popup*>();
    ASSERT_NE(nullptr, popup);
    EXPECT_EQ(popup, button->popup());
    // This check carries weight only because the callers show the frame first; a child of a hidden
    // window is never visible.
    EXPECT_FALSE(popup->isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    // Leaving must restore the label's normal background, or rows would stay lit after the pointer
    // has moved on.
    EXPECT_EQ(QPalette::Window, label->backgroundRole());
    EXPECT_FALSE(popup->isVisible());
}

TEST(NBColumn, HoverLightsTheRowAndMakesAHiddenPopup)
{
    NBColumnFixture f("mure");
    f.layOut();
    f.frame.show();
    ASSERT_FALSE(f.column->buttons().isEmpty());
    // The pop-up type has to be named because no argument carries it, while the button type is
    // deduced.
    expectHoverLightsTheRowAndKeepsThePopupHidden<NBPStatePopupController>(f.column->buttons()[0], f.labels->label(0));
}

TEST(MemoryColumn, HoverLightsTheRowAndMakesAHiddenPopup)
{
    MemoryColumnFixture f;
    f.frame.show();
    ASSERT_FALSE(f.column->buttons().isEmpty());
    // The second row is used here, so a hover that always lit the first label would be noticed.
    expectHoverLightsTheRowAndKeepsThePopupHidden<MemoryPStatePopupController>(f.column->buttons()[1],
                                                                               f.labels->label(1));
}

} // namespace

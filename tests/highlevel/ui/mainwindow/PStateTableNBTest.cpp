// The NB and memory frames of the P-state table on the family presets: start-up with the NB
// delays, run control with the NB threads and node 0's follower, and the NB relayout.

#include "app/Configuration.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/MemoryButtons.h"
#include "highlevel/ui/mainwindow/MemoryPStateLabelsController.h"
#include "highlevel/ui/mainwindow/NBButtons.h"
#include "highlevel/ui/mainwindow/NBPStateLabelController.h"
#include "highlevel/ui/mainwindow/NBPStateLabelsController.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "lowlevel/CPU.h"
#include "lowlevel/Node.h"
#include "platform/sim/NBPStateRequestPart.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "tests/features/NBTestMachine.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "tests/support/ConnectWarningFilter.h"
#include "transition/CoreTransitioner.h"
#include "transition/NBPStateOrderedSet.h"
#include "transition/NBPStateTransitionThread.h"
#include "transition/NodeNBTransitioner.h"
#include "transition/SequentialTransitionSynchronizer.h"
#include "transition/SimultaneousTransitionSynchronizer.h"

#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QThread>
#include <QTemporaryDir>
#include <QTest>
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
// Upper limit for a single wait; a wait ends as soon as its condition holds, so only a failing
// test takes this long.
const int WAIT_MS = 30000;

Configuration& config()
{
    return Configuration::instance();
}

// Walks down from the root on each call. The result is meant to be used at once with child and
// setValue, not kept, because the configuration has a single shared cursor.
Configuration& node0()
{
    return config().child("NodeSetting").child("Node0");
}

// Reads the stored delay, so that it can be compared with the one the node's thread really uses.
unsigned int nodeDelay(int nodeId)
{
    return config().child("NodeSetting").child("Node" + std::to_string(nodeId)).child("Delay").getValue<unsigned int>();
}

int rowOf(QGridLayout* grid, QWidget* widget)
{
    // Stays -1 when the widget is not in the grid, because indexOf then gives an index that names
    // no item.
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
    return row;
}

// A table controller on a preset, its message boxes recorded.
class NBTable
{
public:
    explicit NBTable(const QString& preset) : machine(preset), name(preset)
    {
        // The handler answers in place of a user, so no box blocks the test, and it keeps title
        // and text for the final checks. It holds a pointer to this object, which is why the
        // destructor puts an empty handler back.
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes.push_back(request.title.toStdString() + ": " + request.text.toStdString());
            return MessageBoxes::defaultAnswer(request);
        });
    }
    ~NBTable() { MessageBoxes::setHandler(MessageBoxes::Handler()); }

    PStateTableController& table() { return machine.table(); }
    SystemTransitioner& transitioner() { return *table().systemTransitioner(); }
    const std::vector<NodeNBTransitioner*>& nb() { return transitioner().nbTransitioners(); }
    const std::vector<CoreTransitioner*>& cores() { return transitioner().coreTransitioners(); }
    // A running total kept by the simulated machine. Tests take it before an action and look at
    // the difference, never at the number itself.
    uint64_t nbRequests() { return nbtest::requestPart(machine.machine())->requestCount(); }

    // Node 0's NB P-state index as the simulated machine holds it.
    unsigned int nbIndex()
    {
        // On mure the index is the two bits from bit 19 of register 0x174 in function 5: a value
        // of 0x00080000 gives 1. The other presets used with this helper have a single bit, bit 2
        // of register 0x98 in function 6.
        if (name == "mure")
            return (machine.machine().peekNode(0, 5, 0x174) >> 19) & 3u;
        return (machine.machine().peekNode(0, 6, 0x98) >> 2) & 1u;
    }

    // Every core sent again and again to the state of the given hardware number, no log, no
    // delays worth waiting for.
    void sendEveryCoreTo(int hardwareIndex)
    {
        // Must be called before a run is started, as it ends by handing the settings to the cores.
        // The node settings a test needs are written before this call, so that they are taken over
        // in the same step.
        config().child("general").child("loggingEnabled").setValue<bool>(false);
        config().child("syncdelay").setValue<int>(1);
        for (CoreTransitioner* core : cores()) {
            const std::vector<CorePState*>& pstates = core->pstateTable()->pstates;
            // The custom order names positions in the core's own table, so the hardware number is
            // first looked up there. -1 marks a number the table does not have.
            int index = -1;
            for (size_t i = 0; i < pstates.size(); ++i) {
                if (pstates[i]->hardwareIndex() == hardwareIndex)
                    index = static_cast<int>(i);
            }
            ASSERT_GE(index, 0) << "no state of hardware number " << hardwareIndex;
            // Every setValue moves the configuration's cursor back to the root.
            const std::string cpu = "CPU" + std::to_string(core->cpus()->front()->apicId);
            auto settings = [&cpu](const char* key) -> Configuration& {
                return config().child("cpuSettings").child("genericTransitionSettings").child(cpu).child(key);
            };
            // An order with a single entry makes each pass ask for the same state again.
            settings("transitionOrder").setValue<std::string>("Custom");
            settings("customOrder").setValue<std::string>(std::to_string(index));
            settings("delay").setValue<int>(1);
        }
        // Writing the keys alone changes no core; this call makes the transitioners read them.
        table().onConfigChanged();
        // Counted loops, never reached, show the cores' progress.
        table().setMaxLoops(1000000);
    }

    // Waits until every core has made the given number of further passes.
    bool waitForPasses(int passes)
    {
        // Each core is measured from its own starting count, since the threads do not advance in
        // step. A core that stands at 7 has to reach 10 for three passes.
        std::vector<int> start;
        for (CoreTransitioner* core : cores())
            start.push_back(core->thread().loopCount());
        // qWaitFor keeps the event loop going, so timers and signals queued from the threads are
        // still handled during the wait.
        return QTest::qWaitFor(
            [&] {
                for (size_t i = 0; i < start.size(); ++i) {
                    if (cores()[i]->thread().loopCount() < start[i] + passes)
                        return false;
                }
                return true;
            },
            WAIT_MS);
    }

    bool stopAndJoin()
    {
        // Stopping only asks the threads to end; the joins below make sure that they have, before
        // a test reads final values or starts another run.
        table().onStopAll();
        bool joined = true;
        // wait stands on the left of the && so that it is called for every thread, even after an
        // earlier one has timed out.
        for (CoreTransitioner* core : cores())
            joined = core->thread().wait(WAIT_MS) && joined;
        for (NodeNBTransitioner* controller : nb())
            joined = controller->thread().wait(WAIT_MS) && joined;
        return joined;
    }

    // First member, so it is already listening while the machine and its forms are built and stays
    // until they are gone.
    ConnectWarningFilter connectWarnings{ACCEPTED_WARNINGS};
    GridTestMachine machine;
    // Kept because nbIndex has to know which register layout the preset uses.
    QString name;
    std::vector<std::string> boxes;
};

// ---------------------------------------------------------------------------------------
// Start-up

struct StartCase
{
    const char* preset;
    // One entry per node, so the length is also the expected number of NB columns and NB threads.
    std::vector<unsigned int> delays;  // by node
    bool memory;
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.preset << (c.memory ? " with memory" : "");
}

class NBStartUp : public ::testing::TestWithParam<StartCase>
{
};

// The delay is checked in two places, the configuration and the node's thread, because start-up
// has to fill the first and carry it to the second. On sorn both must be 500, on cadi both 0. No
// thread may be running yet.
TEST_P(NBStartUp, ShowsTheNBFrameAndGivesEachThreadItsNodesDelay)
{
    const StartCase& c = GetParam();
    NBTable t(c.preset);
    ASSERT_NO_THROW(t.table());
    PStateTableController& table = t.table();

    EXPECT_TRUE(table.nodeColumns().isNBShown());
    EXPECT_FALSE(table.nbFrame()->isHidden());
    EXPECT_EQ("NB Performance States", table.nbFrame()->title());
    ASSERT_EQ(c.delays.size(), table.nodeColumns().nbColumns().size());
    ASSERT_EQ(c.delays.size(), t.nb().size());
    // The nodes share one label column, however many of them there are.
    ASSERT_EQ(1u, table.nodeColumns().nbLabelColumns().size());
    EXPECT_EQ("Node (Node ID):", table.nodeColumns().nbLabelColumns().front()->header()->text());
    for (size_t i = 0; i < c.delays.size(); ++i) {
        NodeNBTransitioner* controller = table.nodeColumns().nbColumns()[i]->nbTransitioner();
        ASSERT_NE(nullptr, controller->node());
        const int id = controller->node()->id;
        // Columns stand in the order of the node ids, so position i can be used for the expected
        // delay as well.
        EXPECT_EQ(static_cast<int>(i), id);
        EXPECT_EQ(QString::number(id), table.nodeColumns().nbColumns()[i]->label()->text());
        EXPECT_EQ(c.delays[i], nodeDelay(id));
        EXPECT_EQ(static_cast<int>(c.delays[i]), controller->thread().delay());
        EXPECT_FALSE(controller->thread().isRunning());
    }

    EXPECT_EQ(c.memory, table.nodeColumns().isMemoryShown());
    EXPECT_EQ(!c.memory, table.memoryFrame()->isHidden());
    // At most one memory column is expected, and it goes together with the visible frame.
    EXPECT_EQ(c.memory ? 1u : 0u, table.nodeColumns().memoryColumns().size());
    EXPECT_TRUE(t.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Presets, NBStartUp,
                         ::testing::Values(StartCase{"sorn", {500}, false}, StartCase{"pirk", {500}, false},
                                           StartCase{"pirk2", {500}, false}, StartCase{"cadi", {0}, false},
                                           StartCase{"cadi-2node", {0, 0}, false}, StartCase{"mure", {0}, true}),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                             // A test name may hold only letters, digits and underscores, so
                             // cadi-2node becomes cadi_2node.
                             std::string name = info.param.preset;
                             for (char& ch : name)
                                 ch = ch == '-' ? '_' : ch;
                             return name;
                         });

TEST(NBStartUp, AChangedConfigurationGivesEachNodeItsNewDelay)
{
    NBTable t("cadi-2node");
    PStateTableController& table = t.table();
    // The two values differ, so a delay given to the wrong node, or node 0's delay given to both,
    // would be noticed.
    config().child("NodeSetting").child("Node0").child("Delay").setValue<unsigned int>(700);
    config().child("NodeSetting").child("Node1").child("Delay").setValue<unsigned int>(250);
    // Created before the call it watches, as a spy counts only what is emitted after it exists.
    QSignalSpy changed(&table, SIGNAL(configChanged()));
    table.onConfigChanged();
    EXPECT_EQ(1, changed.count());
    EXPECT_EQ(700, t.nb().at(0)->thread().delay());
    EXPECT_EQ(250, t.nb().at(1)->thread().delay());
}

TEST(NBStartUp, MureWithoutMemoryPStatesHidesTheMemoryFrame)
{
    sim::Profile profile = sim::Profile::preset("mure");
    // Clears register 0xE8 of function 3 on the nodes before the machine is built, so that
    // start-up finds no memory P-states. The NB side is untouched and its frame stays visible.
    profile.setNodePciAll(3, 0xE8, 0);
    GridTestMachine machine(profile);
    PStateTableController& table = machine.table();
    EXPECT_TRUE(table.nodeColumns().isNBShown());
    EXPECT_FALSE(table.nodeColumns().isMemoryShown());
    EXPECT_TRUE(table.memoryFrame()->isHidden());
    EXPECT_TRUE(table.nodeColumns().memoryColumns().empty());
    // There is no empty set in this case but a null pointer, which users of the memory order have
    // to expect.
    EXPECT_EQ(nullptr, table.systemTransitioner()->memoryPStateOrder());
}

TEST(NBStartUp, VeskHasNeitherFrame)
{
    NBTable t("vesk");
    EXPECT_FALSE(t.table().nodeColumns().isNBShown());
    EXPECT_TRUE(t.table().nbFrame()->isHidden());
    EXPECT_TRUE(t.table().memoryFrame()->isHidden());
    EXPECT_TRUE(t.table().nodeColumns().nbColumns().empty());
}

// ---------------------------------------------------------------------------------------
// Run control, on the two families whose NB P-states move

class NBRunControl : public ::testing::TestWithParam<const char*>
{
};

// Follows the NB threads through a whole run: start, pause, resume and stop, together with the
// cores. Progress is measured by the requests that reach the simulated node, not by the state of
// the threads alone.
TEST_P(NBRunControl, ExecuteAllRunsOneNBThreadPerNodeBesideTheCores)
{
    NBTable t(GetParam());
    PStateTableController& table = t.table();
    node0().child("SyncOrder").setValue<unsigned int>(0);
    node0().child("ExecuteAll").setValue<unsigned int>(1);
    // Written before sendEveryCoreTo, whose onConfigChanged carries it to the NB thread; the
    // assertion on the delay below depends on this order.
    node0().child("Delay").setValue<unsigned int>(1);
    config().child("syncmode").setValue<std::string>("Unsynchronized");
    // The last state in the first core's table serves as a target that needs no knowledge of the
    // preset.
    t.sendEveryCoreTo(t.cores().front()->pstateTable()->pstates.back()->hardwareIndex());
    ASSERT_EQ(1, t.nb().front()->thread().delay());
    // The refresh goes on through the run: it reads the NB states the threads move.
    int ticks = 0;
    // The timer fires in the event loop, so ticks grows only while qWaitFor is running, not during
    // a blocking join.
    QObject::connect(&table.updateTimer(), &QTimer::timeout, [&ticks] { ++ticks; });

    QSignalSpy started(&table, SIGNAL(coresStarted(int)));
    // Taken before the start, so that requests made at once by the new threads are counted too.
    const uint64_t before = t.nbRequests();
    table.onExecuteAll();
    ASSERT_TRUE(table.runControl().isRunning()) << (t.boxes.empty() ? std::string() : t.boxes.front());
    EXPECT_EQ(1, started.count());
    for (CoreTransitioner* core : t.cores())
        EXPECT_TRUE(core->thread().isRunning());
    for (NodeNBTransitioner* controller : t.nb())
        EXPECT_TRUE(controller->thread().isRunning());
    // Both conditions must hold together: at least five new requests and three refreshes, so
    // neither side has brought the other to a halt.
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.nbRequests() > before + 4 && ticks >= 3; }, WAIT_MS));

    table.onSuspend();
    for (NodeNBTransitioner* controller : t.nb())
        EXPECT_TRUE(controller->thread().isPaused());
    table.onResume();
    for (NodeNBTransitioner* controller : t.nb())
        EXPECT_FALSE(controller->thread().isPaused());
    // A fresh baseline after the resume. Requests from before the pause could otherwise satisfy
    // the wait although the threads never went on.
    const uint64_t resumed = t.nbRequests();
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.nbRequests() > resumed + 2; }, WAIT_MS));

    ASSERT_TRUE(t.stopAndJoin());
    EXPECT_FALSE(table.runControl().isRunning());
    for (NodeNBTransitioner* controller : t.nb())
        EXPECT_FALSE(controller->thread().isRunning());
    EXPECT_TRUE(t.boxes.empty());
}

// The NB threads start after the cores: a run the cores cannot start starts none.
TEST_P(NBRunControl, ARunRefusedBeforeTheCoresStartsNoNBThread)
{
    NBTable t(GetParam());
    PStateTableController& table = t.table();
    node0().child("SyncOrder").setValue<unsigned int>(0);
    node0().child("ExecuteAll").setValue<unsigned int>(1);
    QTemporaryDir dir;
    // The log path is the same name with a suffix, so the run's own directory cannot be created
    // and the start fails before the first core.
    ASSERT_TRUE(QDir(dir.path()).mkdir("stale")); // a run directory left behind
    t.transitioner().setLogFilePath(dir.filePath("stale.csv").toStdString());

    table.onExecuteAll();
    EXPECT_FALSE(table.runControl().isRunning());
    ASSERT_EQ(1u, t.boxes.size());
    // rfind from position 0 finds the text only at the very start. The rest of the message is not
    // compared, since the temporary path changes from run to run.
    EXPECT_EQ(0u, t.boxes[0].rfind("Error Creating Log Directory: ", 0)) << t.boxes[0];
    for (NodeNBTransitioner* controller : t.nb())
        EXPECT_FALSE(controller->thread().isRunning());
}

struct ModeCase
{
    unsigned int syncOrder;
    unsigned int executeAll;
    const char* syncmode;
};

// Only SyncOrder 0 with ExecuteAll 1 takes the NB threads along.
TEST_P(NBRunControl, OtherNodeSettingsStartNoNBThread)
{
    // The case 0/0 has the right order without the switch, and 1/1 the switch without the right
    // order, so each condition is shown to be needed. The case 1/0 has neither.
    const ModeCase cases[] = {{0, 0, "Unsynchronized"}, {1, 1, "Sequential"}, {1, 0, "Sequential"}};
    NBTable t(GetParam());
    PStateTableController& table = t.table();
    t.sendEveryCoreTo(t.cores().front()->pstateTable()->pstates.back()->hardwareIndex());
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.syncOrder) + "/" + std::to_string(c.executeAll) + " " + c.syncmode);
        node0().child("SyncOrder").setValue<unsigned int>(c.syncOrder);
        node0().child("ExecuteAll").setValue<unsigned int>(c.executeAll);
        config().child("syncmode").setValue<std::string>(c.syncmode);
        // Taken anew for each case, as the total goes on growing over the loop.
        const uint64_t before = t.nbRequests();
        table.onExecuteAll();
        ASSERT_TRUE(table.runControl().isRunning()) << (t.boxes.empty() ? std::string() : t.boxes.front());
        if (std::string(c.syncmode) == "Sequential") {
            EXPECT_NE(nullptr, dynamic_cast<SequentialTransitionSynchronizer*>(t.transitioner().synchronizer()));
        }
        // The cores have to be seen working first; an unchanged request count right after the
        // start would prove nothing.
        EXPECT_TRUE(t.waitForPasses(3));
        for (NodeNBTransitioner* controller : t.nb())
            EXPECT_FALSE(controller->thread().isRunning());
        EXPECT_EQ(before, t.nbRequests());
        // The machine is used again for the next case, so its threads must have ended before the
        // settings change.
        ASSERT_TRUE(t.stopAndJoin());
    }
    EXPECT_TRUE(t.boxes.empty());
}

// A solo run is started from the node's own run button, with no core running. The request to stop
// must end the thread and also release the button, and each of the two signals must come exactly
// once.
TEST_P(NBRunControl, StopNBRequestEndsASoloRun)
{
    NBTable t(GetParam());
    PStateTableController& table = t.table();
    NBButtons* column = table.nodeColumns().nbColumns().at(0);
    // Set on the transitioner itself, since a solo run needs no other settings from the
    // configuration.
    t.nb().front()->setDelay(1);
    QSignalSpy soloStarted(&table, SIGNAL(NBSoloStarted()));
    QSignalSpy soloStopped(&table, SIGNAL(NBSoloStopped()));
    column->runButton()->setChecked(true);
    EXPECT_TRUE(t.nb().front()->thread().isRunning());
    EXPECT_EQ(1, soloStarted.count());

    // Goes to the table and not to the column, so the button must be released by the table's own
    // signalling.
    table.requestStopNB();
    EXPECT_FALSE(column->runButton()->isChecked());
    EXPECT_TRUE(t.nb().front()->thread().wait(WAIT_MS));
    EXPECT_EQ(1, soloStopped.count());
}

// Right after a stop the node's last run may still be ending (here it waits for the node's
// mutex): the NB run button and Execute All are refused, and the column shows no run.
TEST_P(NBRunControl, AStartWhileTheLastNBRunEndsIsRefused)
{
    NBTable t(GetParam());
    PStateTableController& table = t.table();
    NBButtons* column = table.nodeColumns().nbColumns().at(0);
    NodeNBTransitioner* nb = t.nb().front();
    nb->setDelay(1);
    node0().child("SyncOrder").setValue<unsigned int>(0);
    node0().child("ExecuteAll").setValue<unsigned int>(1);
    config().child("syncmode").setValue<std::string>("Unsynchronized");
    // Held before the start, so that the new thread gets stuck at the mutex and stays running
    // after it has been told to stop. This makes a very short moment last as long as the test
    // needs it.
    nb->mutex().lock();
    column->runButton()->setChecked(true);
    ASSERT_TRUE(nb->thread().isRunning());
    // Gives the thread time to reach the mutex before it is stopped.
    QThread::msleep(100);
    nb->thread().stop();
    {
        // Releases the button without its signals, so that no slot reacts. The column then looks
        // idle while the old thread is still alive, which is the situation under test.
        QSignalBlocker blocker(column->runButton());
        column->runButton()->setChecked(false);
    }
    // The start is refused and the button must jump back by itself; left checked, it would show a
    // run that does not exist.
    column->runButton()->setChecked(true);
    EXPECT_FALSE(column->runButton()->isChecked());
    table.onExecuteAll();
    EXPECT_FALSE(table.runControl().isRunning());
    // One NB thread that has not ended is enough to hold back the cores as well.
    for (CoreTransitioner* core : t.cores())
        EXPECT_FALSE(core->thread().isRunning());
    // Must come before the wait: the thread cannot end while the test holds the mutex.
    nb->mutex().unlock();
    EXPECT_TRUE(nb->thread().wait(WAIT_MS));
    // One box comes from the run button and one from Execute All, both with the same text.
    ASSERT_EQ(2u, t.boxes.size());
    for (const std::string& box : t.boxes)
        EXPECT_EQ(box, "Vantrel Warning: The transition test cannot start: the previous NB run of node 0 has not ended.");
}

INSTANTIATE_TEST_SUITE_P(Families, NBRunControl, ::testing::Values("sorn", "mure"));

// ---------------------------------------------------------------------------------------
// Node 0's NB following the cores of a simultaneous run

struct FollowCase
{
    const char* preset;
    // Only the low byte matters for the comparison: 258 is 0x102 and gives a threshold of 2, 259
    // is 0x103 and gives 3.
    unsigned int corePStateSync;
    int below;   // a hardware number below the threshold
    // Chosen equal to the threshold in both cases, so the test also settles that the threshold
    // itself counts as lowering.
    int atOrAbove;
};

void PrintTo(const FollowCase& c, std::ostream* os)
{
    *os << c.preset << " sync " << c.corePStateSync;
}

class NBFollower : public ::testing::TestWithParam<FollowCase>
{
};

// The low byte of CorePStateSync is the threshold: a pass whose lowest target lies below it
// raises node 0's NB P-state, one at or above it lowers it.
TEST_P(NBFollower, SimultaneousRunMovesNode0sNBWithTheCores)
{
    const FollowCase& c = GetParam();
    NBTable t(c.preset);
    PStateTableController& table = t.table();
    node0().child("SyncOrder").setValue<unsigned int>(1);
    node0().child("ExecuteAll").setValue<unsigned int>(1);
    node0().child("CorePStateSync").setValue<unsigned int>(c.corePStateSync);
    config().child("syncmode").setValue<std::string>("Simultaneous");
    int ticks = 0;
    QObject::connect(&table.updateTimer(), &QTimer::timeout, [&ticks] { ++ticks; });

    // Start from the high NB state; the first pass goes down, the second back up.
    const unsigned int start = t.nbIndex();
    for (int pass = 0; pass < 2; ++pass) {
        // Picks the direction that changes the index. If start is 0, pass 0 lowers and pass 1
        // raises; if start is 1, pass 0 raises and pass 1 lowers. Either way both directions are
        // run, and each pass has to cause a real change.
        const bool lower = (pass == 0) == (start == 0);
        SCOPED_TRACE(lower ? "at or above the threshold" : "below the threshold");
        t.sendEveryCoreTo(lower ? c.atOrAbove : c.below);
        // Set back before the start so that the two refreshes waited for belong to this run.
        ticks = 0;
        table.onExecuteAll();
        ASSERT_TRUE(table.runControl().isRunning()) << (t.boxes.empty() ? std::string() : t.boxes.front());
        ASSERT_NE(nullptr, dynamic_cast<SimultaneousTransitionSynchronizer*>(t.transitioner().synchronizer()));
        // ExecuteAll is 1 here as well, but with SyncOrder 1 the NB is moved from the cores'
        // passes, so its own threads must stay idle.
        for (NodeNBTransitioner* controller : t.nb())
            EXPECT_FALSE(controller->thread().isRunning());
        // A higher index is a lower NB state: 1 is the lowered one and 0 the raised one.
        const unsigned int wanted = lower ? 1u : 0u;
        EXPECT_TRUE(QTest::qWaitFor([&] { return t.nbIndex() == wanted && ticks >= 2; }, WAIT_MS));
        ASSERT_TRUE(t.stopAndJoin());
        // Read again after the join, to show that ending the run does not move the NB back.
        EXPECT_EQ(wanted, t.nbIndex());
    }
    EXPECT_TRUE(t.boxes.empty());
}

// Sorn: Pb0 is hardware 0, P0 1, P1 2. Mure: Pb0 0, Pb1 1, P0 2, P1 3.
INSTANTIATE_TEST_SUITE_P(Families, NBFollower,
                         ::testing::Values(FollowCase{"sorn", 258, 1, 2}, FollowCase{"mure", 259, 2, 3}));

TEST(NBFollower, SequentialRunBuildsNoFollower)
{
    NBTable t("sorn");
    PStateTableController& table = t.table();
    node0().child("SyncOrder").setValue<unsigned int>(1);
    node0().child("CorePStateSync").setValue<unsigned int>(258);
    config().child("syncmode").setValue<std::string>("Sequential");
    t.sendEveryCoreTo(2); // at the threshold: a follower would lower the NB
    const uint64_t before = t.nbRequests();
    table.onExecuteAll();
    ASSERT_TRUE(table.runControl().isRunning()) << (t.boxes.empty() ? std::string() : t.boxes.front());
    EXPECT_NE(nullptr, dynamic_cast<SequentialTransitionSynchronizer*>(t.transitioner().synchronizer()));
    EXPECT_TRUE(t.waitForPasses(3));
    ASSERT_TRUE(t.stopAndJoin());
    // The count also catches a move down and back up, which the index alone would not show.
    EXPECT_EQ(before, t.nbRequests());
    EXPECT_EQ(0u, t.nbIndex());
    for (NodeNBTransitioner* controller : t.nb())
        EXPECT_FALSE(controller->thread().isRunning());
}

TEST(NBFollower, VeskRunsSimultaneousWithoutNBControllers)
{
    NBTable t("vesk");
    PStateTableController& table = t.table();
    // The node keys are set although this preset has no NB controllers; the run must start and go
    // on without a message all the same.
    node0().child("SyncOrder").setValue<unsigned int>(1);
    node0().child("CorePStateSync").setValue<unsigned int>(258);
    config().child("syncmode").setValue<std::string>("Simultaneous");
    t.sendEveryCoreTo(t.cores().front()->pstateTable()->pstates.back()->hardwareIndex());
    table.onExecuteAll();
    ASSERT_TRUE(table.runControl().isRunning()) << (t.boxes.empty() ? std::string() : t.boxes.front());
    EXPECT_NE(nullptr, dynamic_cast<SimultaneousTransitionSynchronizer*>(t.transitioner().synchronizer()));
    EXPECT_TRUE(t.waitForPasses(3));
    ASSERT_TRUE(t.stopAndJoin());
    EXPECT_TRUE(t.boxes.empty());
}

// ---------------------------------------------------------------------------------------
// NB relayout

TEST(NBRelayout, DisplayAllNBPStatesLaysTheGridOutAgain)
{
    NBTable t("cadi");
    PStateTableController& table = t.table();
    int relayed = 0;
    QObject::connect(table.configController(), &ConfigController::nbpstatesLoaded,
                     [&relayed, &table](NBPStateTable::NBPStateTableList* tables) {
                         EXPECT_EQ(table.systemTransitioner()->nbPStateTables(), tables);
                         ++relayed;
                     });
    // Expected once for each reload, so two in total at the end.
    QSignalSpy cleared(&table, SIGNAL(clearNBPStates()));
    // Looks the label column up again on each call, because a reload may put another one in its
    // place.
    auto rows = [&table] { return table.nodeColumns().nbLabelColumns().front()->rowCount(); };
    auto containerRow = [&table] {
        return rowOf(table.nodeColumns().nbGrid(), table.nodeColumns().nbColumns().front()->buttonContainer());
    };
    ASSERT_EQ(2, rows());
    // Row 0 holds no state: the labels take rows 1 and 2, and the buttons follow in row 3. With
    // three states the container moves down to row 4.
    EXPECT_EQ(3, containerRow());

    // Cadi's two disabled NB P-states decode alike: one more element of the ordered set.
    for (bool all : {true, false}) {
        SCOPED_TRACE(all);
        config().child("displayAllNBPStates").setValue<bool>(all);
        // Remembers the count before the reload, so that exactly one further signal can be checked
        // in each round.
        const int emitted = relayed;
        table.loadNBPStates();
        const int elements = static_cast<int>(table.systemTransitioner()->nbPStateOrder()->size());
        EXPECT_EQ(all ? 3 : 2, elements);
        EXPECT_EQ(elements, rows());
        EXPECT_EQ(elements + 1, containerRow());
        for (int i = 0; i < elements; ++i)
            EXPECT_EQ(i + 1,
                      rowOf(table.nodeColumns().nbGrid(), table.nodeColumns().nbLabelColumns().front()->label(i)));
        EXPECT_EQ(emitted + 1, relayed);
    }
    EXPECT_EQ(2, cleared.count());
    EXPECT_TRUE(t.boxes.empty());
}

// The switch is written by the family windows; without it the NB reload takes the default and
// the next reader of the configuration still starts from the root.
TEST(NBRelayout, AMissingSwitchLeavesTheConfigurationUsable)
{
    NBTable t("cadi");
    PStateTableController& table = t.table();
    // A key on another branch of the configuration. It can be read back below only if the failed
    // lookup of the switch has not left the cursor somewhere down the tree.
    config().child("general").child("logfile").setValue<std::string>("/tmp/kept.csv");
    table.loadNBPStates();
    // Two rows are also what an explicit false gives, so a missing switch counts as not showing
    // the disabled states.
    EXPECT_EQ(2, table.nodeColumns().nbLabelColumns().front()->rowCount());
    EXPECT_EQ("/tmp/kept.csv", config().child("general").child("logfile").getValue<std::string>());
    // A full pass over the settings after the failed lookup; readers that started from the wrong
    // place would show up here as message boxes.
    table.onConfigChanged();
    EXPECT_TRUE(t.boxes.empty()) << t.boxes.front();
}

} // namespace

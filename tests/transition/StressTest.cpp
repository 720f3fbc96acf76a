// Every order under every synchronisation mode, with pauses, resumes and stops at random
// moments and transitions of random duration. VANTREL_STRESS_SCALE multiplies the rounds
// (the ThreadSanitizer configuration runs it larger).

#include "tests/transition/Invariants.h"
#include "tests/transition/SimSystem.h"
#include "tests/transition/Watchdog.h"

#include "transition/AllComboTransitionSynchronizer.h"
#include "transition/PStateCustomOrderer.h"
#include "transition/PStateDownOrderer.h"
#include "transition/PStateRandomOrderer.h"
#include "transition/PStateUpOrderer.h"
#include "transition/SequentialTransitionSynchronizer.h"
#include "transition/SimultaneousTransitionSynchronizer.h"
#include "transition/SyncRandomPicker.h"
#include "transition/SystemTransitioner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace {

// The values serve as loop bounds, as parts of the seed and as indexes into the name arrays below.
// A new order or mode therefore needs a name at the same position, and one added after Custom or
// AllCombinations is not run until the loops are extended.
enum Order { Up, Down, Random, Custom };
enum Mode { Unsynchronized, Simultaneous, Sequential, AllCombinations };
const char* const ORDER_NAMES[] = {"Up", "Down", "Random", "Custom"};
const char* const MODE_NAMES[] = {"Unsynchronized", "Simultaneous", "Sequential", "AllCombinations"};

// Unset, non-numeric, zero and negative values all give 1, because atoi returns 0 for text without
// a leading number. A value of 5 gives 10 rounds per pair of order and mode in the first test and
// 5 in the coordinator test.
int stressScale()
{
    const char* text = std::getenv("VANTREL_STRESS_SCALE");
    const int scale = text ? std::atoi(text) : 1;
    return scale > 0 ? scale : 1;
}

// Gives each core a new orderer, which must be in place before the core starts. The picker matters
// to the Random order alone and may be null.
void giveOrderers(const std::vector<CoreTransitioner*>& cores, Order order, SyncRandomPicker* picker)
{
    for (CoreTransitioner* core : cores) {
        switch (order) {
        case Up: core->setOrderer(new PStateUpOrderer(core)); break;
        case Down: core->setOrderer(new PStateDownOrderer(core)); break;
        case Random: core->setOrderer(new PStateRandomOrderer(core, picker)); break;
        // Taken as table positions, 7 lies past the end of the two- and three-entry tables used
        // with the fake driver, so the run also covers a custom order that names states a core
        // lacks.
        case Custom: core->setOrderer(new PStateCustomOrderer({2, 0, 1, 7}, core)); break;
        }
    }
}

// Returns null for Unsynchronized, so callers must test the pointer before using it. The
// Simultaneous synchronizer gets a count alone, which has to equal the number of cores that are
// started with it.
PStateTransitionSynchronizer* makeSynchronizer(Mode mode, const std::vector<CoreTransitioner*>& cores)
{
    switch (mode) {
    case Simultaneous: return new SimultaneousTransitionSynchronizer(static_cast<int>(cores.size()), nullptr);
    case Sequential: return new SequentialTransitionSynchronizer(cores);
    case AllCombinations: return new AllComboTransitionSynchronizer(cores);
    default: return nullptr;
    }
}

// Random pauses and resumes of random cores for a random while.
void disturb(std::mt19937& random, const std::vector<CoreTransitioner*>& cores)
{
    // Zero to five actions, each followed by a sleep of less than 3 ms. The same core can be drawn
    // repeatedly, so a pause may hit a core that is already paused.
    const int actions = static_cast<int>(random() % 6);
    for (int i = 0; i < actions; ++i) {
        CoreTransitioner* core = cores[random() % cores.size()];
        core->thread().setPaused(random() % 2 == 0);
        QThread::usleep(random() % 3000);
    }
    // In the other half of the calls the pauses stay in force, so the stop that follows must also
    // end paused threads and threads waiting for them.
    if (random() % 2)
        for (CoreTransitioner* core : cores)
            core->thread().setPaused(false);
    QThread::usleep(random() % 5000);
}

// Returns an empty string when the rules of the mode hold, otherwise the first failure found. The
// core ids and the sizes {2, 3, 3} describe the three-core systems built in this file and must
// change with their tables.
std::string checkInvariant(Mode mode, Order order, const std::vector<TransitionEvent>& events)
{
    const std::vector<int> cores = {0, 1, 2};
    switch (mode) {
    case Simultaneous:
        return invariants::lockStep(events, cores);
    case Sequential: {
        std::string failure = invariants::oneInFlight(events);
        return failure.empty() ? invariants::takesTurns(events, cores) : failure;
    }
    case AllCombinations: {
        // The pair check is held back until there are 68 events (2 * 30 + 8), since a run that is
        // stopped early has not had time to show every pair.
        std::string failure = invariants::oneInFlight(events);
        if (failure.empty())
            failure = invariants::odometer(events, cores, {2, 3, 3});
        // Two whole odometer periods (2*3*3 + 3*3 + 3 steps each) show every pair.
        if (failure.empty() && (order == Up || order == Down) && events.size() >= 2 * 30 + 8)
            failure = invariants::everyPairOccurs(events, cores, {2, 3, 3});
        return failure;
    }
    default:
        return std::string();
    }
}

} // namespace

TEST(TransitionStress, EveryOrderUnderEveryModeWithRandomPausesAndStops)
{
    // With scale 1 this makes 4 orders * 4 modes * 2 rounds = 32 runs.
    const int rounds = 2 * stressScale();
    for (int order = Up; order <= Custom; ++order) {
        for (int mode = Unsynchronized; mode <= AllCombinations; ++mode) {
            for (int round = 0; round < rounds; ++round) {
                // Down under Sequential in round 1 gives 1000 + 200 + 1 = 1201. The seed repeats
                // the random choices of a failed run, though not the scheduling of its threads.
                const uint32_t seed = static_cast<uint32_t>(1000 * order + 100 * mode + round);
                std::mt19937 random(seed);
                const std::string what = std::string(ORDER_NAMES[order]) + "/" + MODE_NAMES[mode] + " seed "
                                         + std::to_string(seed);
                // Declared before the system and so destroyed after it, which keeps the time limit
                // in force while the system is torn down.
                Watchdog watchdog(what, std::chrono::seconds(60));
                FakeSystem system({{3000, 2000}, {3000, 2000, 1000}, {2500, 2000, 1500}});
                system.driver().setMaxLatencyMicros(static_cast<int>(random() % 400));
                SyncRandomPicker picker(&system.cores());
                picker.setGroupSize(3);
                giveOrderers(system.cores(), static_cast<Order>(order), random() % 2 ? &picker : nullptr);
                std::unique_ptr<PStateTransitionSynchronizer> synchronizer(
                    makeSynchronizer(static_cast<Mode>(mode), system.cores()));
                for (CoreTransitioner* core : system.cores())
                    core->start(synchronizer.get());
                // Sometimes the stop comes at once, before any thread got going.
                if (random() % 4)
                    disturb(random, system.cores());
                // The synchronizer is told first, then each core. Without a synchronizer, the stop
                // calls on the cores are all that ends the run.
                if (synchronizer)
                    synchronizer->requestStop();
                for (CoreTransitioner* core : system.cores())
                    core->stop();
                // Waiting begins after every core has been told to stop, so no wait depends on a
                // core that has yet to hear of it.
                for (CoreTransitioner* core : system.cores())
                    ASSERT_TRUE(core->thread().wait(20000)) << what;
                EXPECT_EQ(checkInvariant(static_cast<Mode>(mode), static_cast<Order>(order), system.driver().events()), "")
                    << what;
            }
        }
    }
}

TEST(TransitionStress, AllCombinationsVisitsEveryPairOverLongRuns)
{
    for (int order = Up; order <= Down; ++order) {
        Watchdog watchdog(std::string("odometer ") + ORDER_NAMES[order], std::chrono::seconds(60));
        FakeSystem system({{3000, 2000}, {3000, 2000, 1000}, {2500, 2000, 1500}});
        system.driver().setMaxLatencyMicros(50);
        giveOrderers(system.cores(), static_cast<Order>(order), nullptr);
        AllComboTransitionSynchronizer synchronizer(system.cores());
        for (CoreTransitioner* core : system.cores())
            core->start(&synchronizer);
        // 100 events exceed the 68 that checkInvariant asks for, so the pair check is certain to
        // run here, unlike in the randomly stopped runs.
        ASSERT_TRUE(waitFor([&] { return system.driver().eventCount() >= 100; }));
        synchronizer.requestStop();
        for (CoreTransitioner* core : system.cores())
            ASSERT_TRUE(core->thread().wait(20000));
        EXPECT_EQ(checkInvariant(AllCombinations, static_cast<Order>(order), system.driver().events()), "");
    }
}

// The whole engine on the simulated machine, whose transitions settle after a random
// number of status reads: runs start, are disturbed and stop in every order and mode.
TEST(TransitionStress, CoordinatorOnTheSimulatedMachine)
{
    SimSystem system;
    system.machine().setTracing(false);
    system.machine().setRequestLogging(false);
    system.model().setSettleReads(0, 40);
    system.model().setSettleMicroseconds(300);
    SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
    const std::vector<CoreTransitioner*>& cores = transitioner.coreTransitioners();
    // One generator serves the whole test, so the choices in a run depend on all the draws before
    // it.
    std::mt19937 random(7);
    const int rounds = stressScale();
    for (int round = 0; round < rounds; ++round) {
        for (int order = Up; order <= Custom; ++order) {
            for (int mode = Unsynchronized; mode <= AllCombinations; ++mode) {
                const std::string what = std::string("coordinator ") + ORDER_NAMES[order] + "/" + MODE_NAMES[mode];
                Watchdog watchdog(what, std::chrono::seconds(60));
                // The picker lives for one run, which is why new orderers are handed out each time
                // before the start.
                SyncRandomPicker picker(&cores);
                picker.setGroupSize(static_cast<int>(cores.size()));
                giveOrderers(cores, static_cast<Order>(order), &picker);
                for (CoreTransitioner* core : cores)
                    core->setSyncDelay(static_cast<int>(random() % 2));
                transitioner.executeAll(makeSynchronizer(static_cast<Mode>(mode), cores));
                // Half of the runs are paused as a whole, and half of those are still paused when
                // disturb begins to act on single cores.
                if (random() % 2) {
                    transitioner.pauseAll();
                    QThread::usleep(random() % 2000);
                    if (random() % 2)
                        transitioner.resumeAll();
                }
                disturb(random, cores);
                transitioner.stopAll(false);
                // There is no wait here: stopAll must not return until the threads have ended. The
                // pauses are then lifted so that the next run does not begin with a paused core.
                for (CoreTransitioner* core : cores) {
                    EXPECT_FALSE(core->thread().isRunning()) << what;
                    core->thread().setPaused(false);
                }
            }
        }
    }
}

/*
 * Runs small sets of fake cores under each synchronizer and checks the order in which their
 * transitions happened. A test starts one thread per core, waits until the driver has recorded
 * enough events, stops the run and only then hands the event list to the invariant checks, which
 * return an empty string on success. The last two tests look at stopping itself: with a core that
 * is paused from the start, and by counting what still happens after the request.
 */
#include "tests/transition/Invariants.h"

#include "transition/AllComboTransitionSynchronizer.h"
#include "transition/PStateUpOrderer.h"
#include "transition/SequentialTransitionSynchronizer.h"
#include "transition/SimultaneousTransitionSynchronizer.h"

#include <gtest/gtest.h>

namespace {

// The orderer is set before the start because the thread may ask for its first state at once. The
// synchronizer has to stay alive until all these threads have ended.
void startAll(FakeSystem& system, PStateTransitionSynchronizer* synchronizer)
{
    for (CoreTransitioner* core : system.cores()) {
        core->setOrderer(new PStateUpOrderer(core));
        core->start(synchronizer);
    }
}

// Stops through the synchronizer alone, as the coordinator does; every thread must end.
void stopAll(FakeSystem& system, PStateTransitionSynchronizer& synchronizer)
{
    synchronizer.requestStop();
    for (CoreTransitioner* core : system.cores())
        ASSERT_TRUE(core->thread().wait(10000));
}

// Gives 0 to n - 1, so coreIds(3) is {0, 1, 2}; zero gives an empty list.
std::vector<int> coreIds(int n)
{
    std::vector<int> ids;
    for (int i = 0; i < n; ++i)
        ids.push_back(i);
    return ids;
}

} // namespace

TEST(Synchronizers, SimultaneousKeepsTheCoresInLockStep)
{
    // The tables have two, three and two entries, so the cores wrap round at different times and
    // must keep step all the same.
    FakeSystem system({{3000, 2000}, {3000, 2000, 1000}, {2000, 1000}});
    system.driver().setMaxLatencyMicros(300);
    SimultaneousTransitionSynchronizer synchronizer(3, nullptr);
    startAll(system, &synchronizer);
    // 60 events are 20 steps for each of the three cores.
    ASSERT_TRUE(waitFor([&] { return system.driver().eventCount() >= 60; }));
    stopAll(system, synchronizer);
    EXPECT_EQ(invariants::lockStep(system.driver().events(), coreIds(3)), "");
}

TEST(Synchronizers, SequentialRunsOneCoreAtATimeInTurn)
{
    FakeSystem system({{3000, 2000}, {3000, 2000}, {3000, 2000}});
    system.driver().setMaxLatencyMicros(300);
    SequentialTransitionSynchronizer synchronizer(system.cores());
    startAll(system, &synchronizer);
    ASSERT_TRUE(waitFor([&] { return system.driver().eventCount() >= 30; }));
    stopAll(system, synchronizer);
    const std::vector<TransitionEvent> events = system.driver().events();
    EXPECT_EQ(invariants::oneInFlight(events), "");
    EXPECT_EQ(invariants::takesTurns(events, coreIds(3)), "");
}

TEST(Synchronizers, AllCombinationsStepsLikeAnOdometerOverWholeTables)
{
    // Each table leads with a boosted entry, which is not selectable outside automatic mode:
    // a digit still makes one step per table entry, three, while it visits two states.
    FakeSystem system({{3400, 3000, 2000}, {3400, 3000, 2000}}, 1);
    // Both premises are asserted first: if no entry were boosted, the closing check for 3400 would
    // prove nothing.
    ASSERT_TRUE(system.entry(0, 0)->isBoosted());
    ASSERT_EQ(system.core(0).selectableCount(), 2);
    system.driver().setMaxLatencyMicros(100);
    AllComboTransitionSynchronizer synchronizer(system.cores());
    startAll(system, &synchronizer);
    // By the odometer count, one period of two three-step digits takes 3 * 3 + 3 = 12 steps, so 30
    // events cover two periods.
    ASSERT_TRUE(waitFor([&] { return system.driver().eventCount() >= 30; }));
    stopAll(system, synchronizer);
    const std::vector<TransitionEvent> events = system.driver().events();
    EXPECT_EQ(invariants::oneInFlight(events), "");
    // The odometer check counts table entries, three per core, while the pair check counts the
    // states that can be reached, two per core.
    EXPECT_EQ(invariants::odometer(events, coreIds(2), {3, 3}), "");
    EXPECT_EQ(invariants::everyPairOccurs(events, coreIds(2), {2, 2}), "");
    for (const TransitionEvent& e : events)
        EXPECT_NE(e.mhz, 3400u) << "a boosted state was a target";
}

TEST(Synchronizers, StopReachesThreadsWaitingForAPausedCore)
{
    for (int mode = 0; mode < 3; ++mode) {
        FakeSystem system({{3000, 2000}, {3000, 2000}, {3000, 2000}});
        std::unique_ptr<PStateTransitionSynchronizer> synchronizer;
        if (mode == 0)
            synchronizer.reset(new SimultaneousTransitionSynchronizer(3, nullptr));
        else if (mode == 1)
            synchronizer.reset(new SequentialTransitionSynchronizer(system.cores()));
        else
            synchronizer.reset(new AllComboTransitionSynchronizer(system.cores()));
        // Paused before its thread starts and never resumed, core 0 holds up the others, and the
        // stop must end it while it is still paused.
        system.core(0).thread().setPaused(true);
        startAll(system, synchronizer.get());
        // A fixed sleep gives the threads time to block; a blocked run may produce no further
        // event to wait for.
        QThread::msleep(20);
        synchronizer->requestStop();
        for (CoreTransitioner* core : system.cores())
            core->stop();
        for (CoreTransitioner* core : system.cores())
            ASSERT_TRUE(core->thread().wait(10000)) << "mode " << mode;
    }
}

TEST(Synchronizers, SimultaneousStopEndsEveryThreadBeforeItsNextTransition)
{
    constexpr size_t CORES = 2;
    FakeSystem system({{3000, 2000}, {3000, 2000}});
    system.driver().setMaxLatencyMicros(200);
    SimultaneousTransitionSynchronizer synchronizer(static_cast<int>(CORES), nullptr);
    startAll(system, &synchronizer);
    ASSERT_TRUE(waitFor([&] { return system.driver().eventCount() >= 10; }));
    synchronizer.requestStop();
    // A transition is recorded when it ends: each core may finish the one it had begun.
    const size_t atStop = system.driver().eventCount();
    for (CoreTransitioner* core : system.cores())
        ASSERT_TRUE(core->thread().wait(10000));
    EXPECT_LE(system.driver().eventCount(), atStop + CORES);
    std::map<int, int> perCore;
    for (const TransitionEvent& e : system.driver().events())
        ++perCore[e.apicId];
    // Lock step allows a lead of one transition: 6 and 5 pass, 7 and 5 fail. A core without events
    // counts as 0.
    EXPECT_LE(std::abs(perCore[0] - perCore[1]), 1);
}

/*
 * Checks how a core steps through its P-states and which state it reports, on fake systems built
 * from lists of frequencies. An ordered set drawn from all the tables gives the order of the
 * steps, and each core walks it from its last target and answers with entries of its own table.
 * The tests therefore place a core with transitionTo before they ask for the next state up or
 * down. The last test holds the core's mutex in a second thread to see what a reader gets without
 * waiting.
 */
#include "tests/transition/FakeCore.h"

#include "transition/PStateOrderedSet.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

namespace {

// Null becomes 0, which no test expects, so a missing P-state fails the comparison instead of
// crashing the test.
uint32_t mhz(CorePState* p)
{
    return p ? p->frequency() : 0;
}

} // namespace

TEST(PStateOrderedSet, HoldsOneElementPerDistinctPStateInSortOrder)
{
    // Of the five entries 2000 occurs in both tables and gives one element, while 2500 from the
    // second table is sorted in between the others.
    FakeSystem system({{3000, 2000, 1000}, {2500, 2000}});
    std::vector<uint32_t> order;
    for (PState* p : system.orderedSet())
        order.push_back(p->frequency());
    EXPECT_EQ(order, (std::vector<uint32_t>{3000, 2500, 2000, 1000}));
    // The first table that has a P-state supplies the element.
    EXPECT_EQ(system.orderedSet().count(system.entry(0, 1)), 1u);
}

TEST(PStateOrderedSet, SortModesAndAnUnknownMode)
{
    struct Case { int mode; std::vector<uint32_t> expected; };
    // The table is given as 2000, 3000, 1000, so that neither sort direction matches its own
    // order. Mode 7 leaves only the first entry, as an ordered set does when its comparison tells
    // no two elements apart.
    for (const Case& c : {Case{0, {3000, 2000, 1000}}, Case{1, {1000, 2000, 3000}}, Case{2, {3000, 2000, 1000}},
                          Case{3, {1000, 2000, 3000}}, Case{7, {2000}}}) {
        FakeSystem system({{2000, 3000, 1000}}, 0, c.mode);
        std::vector<uint32_t> order;
        for (PState* p : system.orderedSet())
            order.push_back(p->frequency());
        EXPECT_EQ(order, c.expected) << "mode " << c.mode;
    }
}

TEST(CoreTransitioner, InitStartsFromTheStateFoundCurrent)
{
    FakeSystem system({{3000, 2000, 1000}});
    CoreTransitioner& core = system.core(0);
    ASSERT_TRUE(core.transitionTo(system.entry(0, 2)));
    // The second init runs with the core already at 1000, so a last target reset to the table's
    // first entry would show up here as 3000.
    core.init(core.current(), core.pstateTable(), core.orderedSet());
    EXPECT_EQ(core.lastTarget(), system.entry(0, 2));
}

TEST(CoreTransitioner, StepsWrapAtBothEnds)
{
    FakeSystem system({{3000, 2000, 1000}});
    CoreTransitioner& core = system.core(0);
    // Last target after init: the table's first entry (3000, the highest).
    EXPECT_EQ(mhz(core.nextUp()), 1000u);
    // Asking does not move the last target: after nextUp wrapped to 1000, nextDown still counts
    // from 3000 and gives 2000.
    EXPECT_EQ(mhz(core.nextDown()), 2000u);
    core.transitionTo(system.entry(0, 2));
    EXPECT_EQ(mhz(core.nextDown()), 3000u);
    EXPECT_EQ(mhz(core.nextUp()), 2000u);
    EXPECT_EQ(mhz(core.first()), 3000u);
    EXPECT_EQ(mhz(core.last()), 1000u);
}

TEST(CoreTransitioner, SkipsElementsOfOtherCoresAndReturnsItsOwnEntries)
{
    // Core 0 has no 2500, so its step down from 3000 must pass over that element and land on 2000.
    // The test compares pointers, because both cores have a 2000 and the frequency alone would not
    // show whose entry came back.
    FakeSystem system({{3000, 2000, 1000}, {3000, 2500, 2000, 1000}});
    CoreTransitioner& core = system.core(0);
    EXPECT_EQ(core.nextDown(), system.entry(0, 1));
    core.transitionTo(system.entry(0, 1));
    EXPECT_EQ(core.nextUp(), system.entry(0, 0));
    EXPECT_EQ(system.core(1).nextDown(), system.entry(1, 1));
    EXPECT_EQ(system.core(1).first(), system.entry(1, 0));
}

TEST(CoreTransitioner, SingleSelectableStateIsEveryAnswer)
{
    FakeSystem system({{3000}});
    CoreTransitioner& core = system.core(0);
    EXPECT_EQ(core.nextUp(), system.entry(0, 0));
    EXPECT_EQ(core.nextDown(), system.entry(0, 0));
    EXPECT_EQ(core.first(), system.entry(0, 0));
    EXPECT_EQ(core.last(), system.entry(0, 0));
    // Index 5 lies far past the single state and still gives that state; null is the answer only
    // when nothing is selectable, as a later test shows.
    EXPECT_EQ(core.pstateAt(5), system.entry(0, 0));
}

TEST(CoreTransitioner, BoostedStatesOnlyInAutomaticMode)
{
    // Entry 0 is boosted.
    FakeSystem system({{3400, 2800, 2100, 800}}, 1);
    CoreTransitioner& core = system.core(0);
    EXPECT_EQ(core.selectableCount(), 3);
    EXPECT_EQ(mhz(core.first()), 2800u);
    EXPECT_EQ(mhz(core.pstateAt(0)), 2800u);
    core.transitionTo(system.entry(0, 3));
    // From 800 the step down wraps to 2800, since the boosted 3400 is not selectable yet.
    EXPECT_EQ(mhz(core.nextDown()), 2800u);
    core.transitionTo(system.entry(0, 1));
    EXPECT_EQ(mhz(core.nextUp()), 800u);
    core.setMode(true);
    EXPECT_EQ(core.selectableCount(), 4);
    // The last target is still 2800. The same question that gave 800 before now gives 3400, so the
    // mode alone changes the answer.
    EXPECT_EQ(mhz(core.nextUp()), 3400u);
    EXPECT_EQ(mhz(core.first()), 3400u);
}

TEST(CoreTransitioner, FailedTransitionStillMovesTheLastTarget)
{
    FakeSystem system({{3000, 2000, 1000}});
    system.driver().setFailing(true);
    CoreTransitioner& core = system.core(0);
    EXPECT_FALSE(core.transitionTo(system.entry(0, 1)));
    // Counted from the failed target 2000 the next state down is 1000; had the last target stayed
    // at 3000, the answer would be 2000.
    EXPECT_EQ(mhz(core.nextDown()), 1000u);
}

TEST(CoreTransitioner, CurrentIsNullWhenTheReadFails)
{
    FakeSystem system({{3000, 2000}});
    system.driver().setReadable(false);
    EXPECT_EQ(system.core(0).current(), nullptr);
}

TEST(CoreTransitioner, RefusesToStartWithoutSelectableStateOrOrderer)
{
    FakeSystem boostedOnly({{3400}}, 1);
    EXPECT_EQ(boostedOnly.core(0).selectableCount(), 0);
    EXPECT_EQ(boostedOnly.core(0).pstateAt(0), nullptr);
    EXPECT_NE(boostedOnly.core(0).startRefusal(), "");
    FakeSystem plain({{3000}});
    EXPECT_NE(plain.core(0).startRefusal(), "");  // no orderer
}

// While another thread holds the core (a worker mid-transition), a display gets the state the
// last transition confirmed, one transition behind at most; nothing after a failure.
TEST(CoreTransitioner, ReadWithoutWaitingAnswersTheConfirmedStateWhileTheCoreIsHeld)
{
    FakeSystem system({{3000, 2000, 1000}});
    CoreTransitioner& core = system.core(0);
    ASSERT_TRUE(core.transitionTo(system.entry(0, 0)));
    core.init(core.current(), core.pstateTable(), core.orderedSet()); // nothing confirmed yet
    std::unique_ptr<CorePState> idle = core.currentWithoutWaiting();
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->frequency(), 3000u);

    // These promises put the two threads into a fixed order: held, move, moved, fail, failed,
    // release. Each read of the main thread up to release thus happens while the worker holds the
    // mutex and is between two steps.
    std::promise<void> held, moved, failed;
    std::promise<void> move, fail, release;
    std::thread worker([&] {
        // The mutex is recursive, so the worker can lock it again inside transitionTo while it
        // already holds it.
        std::lock_guard<std::recursive_mutex> lock(core.mutex());
        held.set_value();
        move.get_future().wait();
        core.transitionTo(system.entry(0, 2));
        moved.set_value();
        fail.get_future().wait();
        system.driver().setFailing(true);
        core.transitionTo(system.entry(0, 1));
        failed.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    EXPECT_FALSE(core.currentWithoutWaiting()); // nothing confirmed since init
    move.set_value();
    moved.get_future().wait();
    std::unique_ptr<CorePState> confirmed = core.currentWithoutWaiting();
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(confirmed->frequency(), 1000u);
    EXPECT_NE(confirmed.get(), system.entry(0, 2)); // a copy
    fail.set_value();
    failed.get_future().wait();
    EXPECT_FALSE(core.currentWithoutWaiting());
    release.set_value();
    worker.join();
    system.driver().setFailing(false);
    // With the mutex free again the core itself is read: the failed move to 2000 left it at 1000.
    std::unique_ptr<CorePState> after = core.currentWithoutWaiting();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->frequency(), 1000u);
}

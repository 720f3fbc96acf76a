/*
 * Checks which core P-state each orderer picks next, and how a shared picker lets several random
 * orderers pick alike. The up and down orderers step from where the core was last sent, so walk()
 * passes every target back to the core before it asks again. Frequencies stand for the states,
 * which makes a whole walk comparable with a plain list.
 */
#include "tests/transition/FakeCore.h"

#include "transition/PStateCustomOrderer.h"
#include "transition/PStateDownOrderer.h"
#include "transition/PStateRandomOrderer.h"
#include "transition/PStateUpOrderer.h"
#include "transition/SyncRandomPicker.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Follows an orderer for n steps, transitioning as the worker thread would.
std::vector<uint32_t> walk(PStateTransitionOrderer& orderer, CoreTransitioner& core, int n)
{
    std::vector<uint32_t> seen;
    for (int i = 0; i < n; ++i) {
        CorePState* target = orderer.next();
        // A null target is recorded as 0, which no state in these tables uses.
        seen.push_back(target ? target->frequency() : 0);
        core.transitionTo(target);
    }
    return seen;
}

} // namespace

TEST(Orderers, UpAndDownStepAndWrap)
{
    FakeSystem system({{3000, 2000, 1000}});
    PStateUpOrderer up(&system.core(0));
    // The core starts at 3000, the fastest, so the first step up wraps to 1000.
    EXPECT_EQ(walk(up, system.core(0), 4), (std::vector<uint32_t>{1000, 2000, 3000, 1000}));
    PStateDownOrderer down(&system.core(0));
    // Goes on from the 1000 where the first walk left the core, so the first step down wraps to
    // 3000.
    EXPECT_EQ(walk(down, system.core(0), 4), (std::vector<uint32_t>{3000, 2000, 1000, 3000}));
}

TEST(Orderers, CustomListRepeatsAndSendsOutOfRangeIndexesToTheLastEntry)
{
    FakeSystem system({{3000, 2000}});
    PStateCustomOrderer custom({3, 0, -1, 1}, &system.core(0));
    // Indexes 3 and -1 lie outside the two entries and give the last, 2000. The list 3, 0, -1, 1
    // thus reads 2000, 3000, 2000, 2000 and then starts over.
    EXPECT_EQ(walk(custom, system.core(0), 6), (std::vector<uint32_t>{2000, 3000, 2000, 2000, 2000, 3000}));
    PStateCustomOrderer empty({}, &system.core(0));
    EXPECT_FALSE(empty.canServe());
    EXPECT_EQ(empty.next(), nullptr);
}

TEST(Orderers, CustomNamesBoostedEntriesEvenWhenNotSelectable)
{
    FakeSystem system({{3400, 2800}}, 1);
    PStateCustomOrderer custom({0}, &system.core(0));
    // Index 0 counts from the start of the full table, boosted entry included.
    EXPECT_EQ(custom.next()->frequency(), 3400u);
}

TEST(Orderers, RandomStaysAmongSelectableStates)
{
    FakeSystem system({{3400, 2800, 2100, 800}}, 1);
    // Without a picker the orderer draws for itself. 200 draws make it all but certain that each
    // of the three selectable states turns up, and 3400 must not.
    PStateRandomOrderer random(&system.core(0), nullptr);
    std::set<uint32_t> seen;
    for (uint32_t f : walk(random, system.core(0), 200))
        seen.insert(f);
    EXPECT_EQ(seen, (std::set<uint32_t>{2800, 2100, 800}));
    FakeSystem single({{3000}});
    PStateRandomOrderer lone(&single.core(0), nullptr);
    EXPECT_EQ(walk(lone, single.core(0), 5), std::vector<uint32_t>(5, 3000));
}

TEST(SyncRandomPicker, HandsEachPickToAWholeGroup)
{
    FakeSystem system({{3000, 2000, 1000, 900, 800}, {3000, 2000, 1000}});
    SyncRandomPicker picker(&system.cores());
    // The maximum comes from the core with the most states, 5 and not 3.
    EXPECT_EQ(picker.maximum(), 5);
    picker.setGroupSize(2);
    // The first group gets 0; both of its calls must return it before a new pick is drawn.
    EXPECT_EQ(picker.next(), 0);
    EXPECT_EQ(picker.next(), 0);
    for (int group = 0; group < 50; ++group) {
        const int pick = picker.next();
        EXPECT_GE(pick, 0);
        EXPECT_LT(pick, 5);
        EXPECT_EQ(picker.next(), pick);
    }
}

TEST(SyncRandomPicker, SmallerCoresTakeTheirLastStateForUnreachablePicks)
{
    FakeSystem system({{3000, 2000, 1000, 900, 800}, {3000, 2000, 1000}});
    SyncRandomPicker picker(&system.cores());
    picker.setGroupSize(2);
    PStateRandomOrderer big(&system.core(0), &picker);
    PStateRandomOrderer small(&system.core(1), &picker);
    for (int i = 0; i < 100; ++i) {
        // One call from each orderer makes up a group of two, so a and b rest on the same pick.
        // Picks 0 to 2 exist on both cores; 3 and 4 (900 and 800 MHz) are beyond the small one.
        CorePState* a = big.next();
        CorePState* b = small.next();
        // Same pick: equal states, or the small core capped at its last (1000 MHz).
        if (a->frequency() >= 1000)
            EXPECT_EQ(a->frequency(), b->frequency());
        else
            EXPECT_EQ(b->frequency(), 1000u);
    }
}

TEST(SyncRandomPicker, MaximumIsNeverLowered)
{
    FakeSystem system({{3400, 2800, 2100}}, 1);
    // In this mode the boosted state counts too, which makes 3 selectable states.
    system.core(0).setMode(true);
    SyncRandomPicker picker(&system.cores());
    EXPECT_EQ(picker.maximum(), 3);
    system.core(0).setMode(false);
    // Only two states remain selectable now, but the update keeps the larger earlier maximum.
    picker.updateMaxCount();
    EXPECT_EQ(picker.maximum(), 3);
}

TEST(SyncRandomPicker, RandomOrdererRefusesAPickerWithNothingToChoose)
{
    FakeSystem system({{3400}}, 1);
    SyncRandomPicker picker(&system.cores());
    // The only state is boosted and not selectable, so there is nothing to draw from. The orderer
    // then reports that it cannot serve and returns null.
    EXPECT_EQ(picker.maximum(), 0);
    PStateRandomOrderer random(&system.core(0), &picker);
    EXPECT_FALSE(random.canServe());
    EXPECT_EQ(random.next(), nullptr);
}

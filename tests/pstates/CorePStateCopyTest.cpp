// A copied or assigned P-state is the same P-state with firmware entries of its own: it
// outlives the one it was made from.

#include "lowlevel/PSSEntry.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePStateCadi.h"
#include "pstates/CorePStatePirk.h"
#include "pstates/CorePStateSorn.h"
#include "pstates/CorePStateTaly.h"
#include "pstates/CorePStateVesk.h"
#include "tests/pstates/VeskTestSystem.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The frequency and power are arbitrary and differ from those in xpssEntry, so a check on them
// shows which entry a P-state really carries.
PSSEntry pssEntry(uint32_t control)
{
    PSSEntry entry;
    entry.CoreFrequency = 1234;
    entry.Power = 5678;
    entry.Control = control;
    entry.Status = control;
    return entry;
}

// Control and status are eight bytes, lowest first, and the masks cover just the byte that the
// argument sets.
XPSSEntry xpssEntry(unsigned char control)
{
    XPSSEntry entry;
    entry.CoreFrequency = 4321;
    entry.Control = {control, 0, 0, 0, 0, 0, 0, 0};
    entry.Status = entry.Control;
    entry.ControlMask = {0xFF, 0, 0, 0, 0, 0, 0, 0};
    entry.StatusMask = entry.ControlMask;
    return entry;
}

template <class PStateType>
void expectSameWithOwnEntries(const PStateType& copy, const PStateType& original)
{
    EXPECT_TRUE(copy == original);
    EXPECT_EQ(original.name(), copy.name());
    EXPECT_EQ(original.frequency(), copy.frequency());
    EXPECT_EQ(original.cpus(), copy.cpus());
    // Either both have the entry or neither has. Asserting this first keeps the dereferences below
    // from meeting a null pointer.
    ASSERT_EQ(original.pssEntry() == nullptr, copy.pssEntry() == nullptr);
    ASSERT_EQ(original.xpssEntry() == nullptr, copy.xpssEntry() == nullptr);
    if (original.pssEntry()) {
        // Different addresses with equal contents: a copy that shared the entry would be left with
        // a dangling pointer once the original is gone.
        EXPECT_NE(original.pssEntry(), copy.pssEntry());
        EXPECT_EQ(*original.pssEntry(), *copy.pssEntry());
    }
    if (original.xpssEntry()) {
        EXPECT_NE(original.xpssEntry(), copy.xpssEntry());
        EXPECT_EQ(*original.xpssEntry(), *copy.xpssEntry());
    }
}

template <class PStateType>
void expectCopiesOutliveTheirOriginal(const char* preset)
{
    SCOPED_TRACE(preset);
    VeskTestSystem system(sim::Profile::preset(preset));
    const CPU* cpu = system.cpu(0);
    // Held by pointer so that the originals can be destroyed halfway through, while the copies
    // live on.
    std::unique_ptr<PStateType> fromPss(new PStateType(system.accessor(), cpu, pssEntry(1), true));
    std::unique_ptr<PStateType> fromXpss(new PStateType(system.accessor(), cpu, xpssEntry(2), true));

    const PStateType copy(*fromPss);
    expectSameWithOwnEntries(copy, *fromPss);
    const std::unique_ptr<CorePState> clone(fromXpss->clone());
    // clone() returns a pointer to the base class, so the cast relies on the clone having the same
    // concrete type as its original.
    expectSameWithOwnEntries(static_cast<const PStateType&>(*clone), *fromXpss);

    const PStateType pssCopy(*fromPss);
    const PStateType xpssCopy(*fromXpss);
    // Just the copies are left after this. One that still pointed at an entry of its original
    // would read freed memory in the checks below.
    fromPss.reset();
    fromXpss.reset();
    EXPECT_EQ(1234u, copy.pssEntry()->CoreFrequency);
    EXPECT_EQ(nullptr, copy.xpssEntry());
    EXPECT_EQ(4321u, clone->xpssEntry()->CoreFrequency);
    EXPECT_EQ(xpssCopy.name(), clone->name());
    // The two originals were made from control values 1 and 2, and their copies must stay as
    // unequal as they were.
    EXPECT_FALSE(pssCopy == xpssCopy);
}

// Assignment replaces every field, the entries included (one the other has not goes away).
template <class PStateType>
void expectAssignmentTakesEverything(const char* preset)
{
    SCOPED_TRACE(preset);
    VeskTestSystem system(sim::Profile::preset(preset));
    const CPU* cpu = system.cpu(0);
    // The target starts with a PSS entry and the source has an XPSS entry, so the assignment must
    // drop one kind and gain the other.
    PStateType target(system.accessor(), cpu, pssEntry(1), true);
    {
        // The source is destroyed at the end of this block, so the checks after it read entries
        // that belong to the target alone.
        const PStateType source(system.accessor(), cpu, xpssEntry(2), true);
        target = source;
        expectSameWithOwnEntries(target, source);
    }
    EXPECT_EQ(nullptr, target.pssEntry());
    ASSERT_NE(nullptr, target.xpssEntry());
    EXPECT_EQ(4321u, target.xpssEntry()->CoreFrequency);
    // Assigns the object to itself. An assignment that released the old entry before copying from
    // it would lose the entry here.
    const PStateType& self = target;
    target = self;
    EXPECT_EQ(4321u, target.xpssEntry()->CoreFrequency);
}

TEST(CorePStateCopy, CopiesKeepTheirOwnFirmwareEntries)
{
    // The class and the preset belong together: each P-state type is run on the simulated
    // processor of the same name.
    expectCopiesOutliveTheirOriginal<CorePStateVesk>("vesk");
    expectCopiesOutliveTheirOriginal<CorePStateTaly>("taly");
    expectCopiesOutliveTheirOriginal<CorePStateSorn>("sorn");
    expectCopiesOutliveTheirOriginal<CorePStatePirk>("pirk");
    expectCopiesOutliveTheirOriginal<CorePStateCadi>("cadi");
}

TEST(CorePStateCopy, AssignmentTakesEveryFieldAndEntry)
{
    expectAssignmentTakesEverything<CorePStateVesk>("vesk");
    expectAssignmentTakesEverything<CorePStateTaly>("taly");
}

} // namespace

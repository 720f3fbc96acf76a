/*
 * Checks the vesk driver on a simulated machine, mostly by comparing the exact register lines of a
 * transition. The fixture owns the machine; its transition() helper clears the trace and moves CPU
 * 0, so the lines read afterwards belong to the latest move. The tests cover the three transition
 * sources, their confirmation loops, injected read and write failures, and reading the current
 * state back into a holder. Requests and C001_0063 use software numbers while C001_0071 and the
 * table positions include the boosted state, so expected values for the same P-state differ by
 * one.
 */
#include "tests/transition/SimSystem.h"

#include "app/FamilyFactory.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateVesk.h"
#include "transition/CorePStateTransitionerVesk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using Lines = std::vector<std::string>;

// C001_0062 takes the requested P-state number and C001_0063 reports it. C001_0070 takes a request
// with fid, did, vid and number, and C001_0071 reports the same fields.
constexpr uint32_t C001_0062 = 0xC0010062u;
constexpr uint32_t C001_0063 = 0xC0010063u;
constexpr uint32_t C001_0070 = 0xC0010070u;
constexpr uint32_t C001_0071 = 0xC0010071u;
// Table entries of the vesk preset: Pb0, P0, P1, P2, P3.
constexpr int PB0 = 0;
// These are positions in the table, one above the software number because Pb0 comes first: P1 is 2
// here but is requested as 1.
constexpr int P0 = 1;
constexpr int P1 = 2;
constexpr int P3 = 4;

class VeskDriver : public ::testing::Test
{
protected:
    // The first status read after a request still returns the old state and the second the new
    // one, so the expected traces end in a pair of reads.
    VeskDriver() { system.model().setSettleReads(2); }

    // The driver is given the fixture's accessor, so it must not outlive the fixture. As a local
    // of a test body, it is destroyed first.
    std::unique_ptr<CorePStateTransitionerVesk> driver(int source)
    {
        return std::unique_ptr<CorePStateTransitionerVesk>(new CorePStateTransitionerVesk(&system.accessor(), source));
    }
    // Runs one transition of CPU 0 with a clean trace; returns the result.
    bool transition(CorePStateTransitionerVesk& d, int entry)
    {
        // Called before the trace is cleared, so any register access made for the tables does not
        // end up among the compared lines.
        system.tables();
        system.machine().clearTrace();
        return d.transition(system.pstate(0, entry), false);
    }
    size_t count(const Lines& lines, const std::string& prefix)
    {
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                                 [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }

    SimSystem system;
};

} // namespace

TEST_F(VeskDriver, FactoryMakesABoostAwareDriverWithTheBoostedCount)
{
    std::unique_ptr<CorePStateTransitioner> made(
        FamilyFactory<CorePStateTransitioner, SystemAccessor>::createForSystem(system.accessor(), system.accessor()));
    CorePStateTransitionerVesk* vesk = dynamic_cast<CorePStateTransitionerVesk*>(made.get());
    ASSERT_NE(vesk, nullptr);
    EXPECT_EQ(vesk->transitionSource(), CorePStateTransitionerVesk::BoostAware);
    EXPECT_EQ(vesk->boostedCount(), 1);
    vesk->setTransitionSource(CorePStateTransitionerVesk::COFVID);
    EXPECT_EQ(vesk->transitionSource(), CorePStateTransitionerVesk::COFVID);
}

TEST(VeskDriverRevision, WithoutBoostTheBoostAwareSourceFallsBackToPStateControl)
{
    SimSystem system(SimSystem::veskProfile(4, 0x09));
    CorePStateTransitionerVesk driver(&system.accessor(), CorePStateTransitionerVesk::BoostAware);
    EXPECT_EQ(driver.transitionSource(), CorePStateTransitionerVesk::PStateControl);
    EXPECT_EQ(driver.boostedCount(), 0);
    // The fallback applies to the setter as well as to the constructor, so asking again does not
    // bring the source back.
    driver.setTransitionSource(CorePStateTransitionerVesk::BoostAware);
    EXPECT_EQ(driver.transitionSource(), CorePStateTransitionerVesk::PStateControl);
}

TEST_F(VeskDriver, PStateControlTrace)
{
    auto d = driver(CorePStateTransitionerVesk::PStateControl);
    EXPECT_TRUE(transition(*d, P1));
    // Table entry 2 less one boosted state gives request 1. Polling goes on until C001_0063
    // returns that same number.
    EXPECT_EQ(system.traceLines(), (Lines{"W msr C0010062 = 1", "R msr C0010063 = 0", "R msr C0010063 = 1"}));
}

TEST_F(VeskDriver, BoostAwareTrace)
{
    auto d = driver(CorePStateTransitionerVesk::BoostAware);
    EXPECT_TRUE(transition(*d, P1));
    // The request is the same as through PStateControl, but the confirmation reads hardware
    // numbers in bits 16 to 18: 3E01200C is number 1, the old P0, and 3E023405 is number 2, the
    // requested P1.
    EXPECT_EQ(system.traceLines(), (Lines{"W msr C0010062 = 1", "R msr C0010071 = 3E01200C", "R msr C0010071 = 3E023405"}));
}

TEST_F(VeskDriver, COFVIDTraceMovingDownWithinTheRange)
{
    auto d = driver(CorePStateTransitionerVesk::COFVID);
    EXPECT_TRUE(transition(*d, P1));
    // The value 400 in 3:DC puts the limit in bits 8 to 10 at 4. Going down from number 1 to 2
    // stays within it, so one request is enough: P1's fields (0x3405) under number 2, with the
    // upper bits of the status kept.
    EXPECT_EQ(system.traceLines(), (Lines{"R pci 3:DC = 400", "R msr C0010071 = 3E01200C", "R pci 3:D4 = F00",
                                          "R msr C0010071 = 3E01200C", "W msr C0010070 = 3E023405",
                                          "R msr C0010071 = 3E01200C", "R msr C0010071 = 3E023405"}));
}

TEST_F(VeskDriver, COFVIDEdgeStepLiftsThePStateMaximum)
{
    // S.P = M = B = 1: moving down first lifts M to 2, requests number 1, then 2.
    system.machine().pokeNode(0, 3, 0xDC, 0x100);
    auto d = driver(CorePStateTransitionerVesk::COFVID);
    EXPECT_TRUE(transition(*d, P1));
    const Lines lines = system.traceLines();
    EXPECT_EQ(count(lines, "W pci 3:DC = 200"), 1u);
    // The first request repeats P0's fields (0x200C) under number 1. The final one carries P1's
    // fields (0x3405) under number 2, which is in range only after the limit was raised from 0x100
    // to 0x200.
    const auto firstRequest = std::find(lines.begin(), lines.end(), "W msr C0010070 = 3E01200C");
    const auto finalRequest = std::find(lines.begin(), lines.end(), "W msr C0010070 = 3E023405");
    EXPECT_NE(firstRequest, lines.end());
    EXPECT_LT(firstRequest, finalRequest);
}

TEST_F(VeskDriver, COFVIDMovingUpAndToTheCurrentState)
{
    auto d = driver(CorePStateTransitionerVesk::COFVID);
    // Down to P3 from number 1: the core then reports number 2 with P3's fields.
    ASSERT_TRUE(transition(*d, P3));
    // The number is a step from the current one and not P3's table position, 4. The fields in
    // 0x5840 are what select P3: fid 0, did 1, vid 0x2C.
    EXPECT_EQ(count(system.traceLines(), "W msr C0010070 = 3E025840"), 1u);
    // Up from number 2 (no edge step): the request carries 1.
    EXPECT_TRUE(transition(*d, P1));
    EXPECT_EQ(count(system.traceLines(), "W msr C0010070 = 3E013405"), 1u);
    // To the state the core is in: the number stays.
    EXPECT_TRUE(transition(*d, P1));
    // transition() clears the trace on each call, so this counts the repeated request alone and
    // not the identical one before it.
    EXPECT_EQ(count(system.traceLines(), "W msr C0010070 = 3E013405"), 1u);
}

TEST_F(VeskDriver, COFVIDNeverMovesUpIntoABoostedState)
{
    auto d = driver(CorePStateTransitionerVesk::COFVID);
    EXPECT_FALSE(transition(*d, PB0));
    // The core starts at number 1, and the only number above it in speed is 0, which belongs to
    // the boosted state. The driver refuses before it writes anything.
    EXPECT_EQ(count(system.traceLines(), "W "), 0u);
}

TEST_F(VeskDriver, BoostedTargetNeverConfirmsThroughPStateControl)
{
    auto d = driver(CorePStateTransitionerVesk::PStateControl);
    EXPECT_FALSE(transition(*d, PB0));
    const Lines lines = system.traceLines();
    EXPECT_EQ(lines.front(), "W msr C0010062 = 0");
    // Pb0 is requested as 0, but its software index is -1, which C001_0063 cannot report. The loop
    // therefore runs through all 1024 reads and fails.
    EXPECT_EQ(count(lines, "R msr C0010063"), 1024u);
}

TEST_F(VeskDriver, BoostedTargetConfirmsThroughBoostAwareWhenBoostIsOn)
{
    // Bit 0 switches boost on, and 1 << 2 keeps the boosted count at 1, together 0x5. The driver
    // is built afterwards so that it sees this value.
    system.machine().pokeNode(0, 4, 0x15C, 0x5);  // BoostSrc on
    auto d = driver(CorePStateTransitionerVesk::BoostAware);
    EXPECT_TRUE(transition(*d, PB0));
    EXPECT_EQ(system.traceLines().front(), "W msr C0010062 = 0");
    CorePStateVesk holder(system.pstate(0, P3));
    ASSERT_TRUE(d->readCurrent(holder));
    EXPECT_EQ(holder.hardwareIndex(), 0);
    // The software index is the hardware index less the boosted count: 0 - 1 = -1 marks a boosted
    // state.
    EXPECT_EQ(holder.softwareIndex(), -1);
    EXPECT_EQ(holder.fid(), system.pstate(0, PB0).fid());
}

TEST_F(VeskDriver, ConfirmationGivesUpAfter1024StatusReads)
{
    system.model().setNeverSettle(true);
    // For sources 0 and 2 the expected count is 1024; for source 1 it is 1024 + 2 = 1026. A new
    // driver is built for each source on the same machine.
    for (int source : {0, 1, 2}) {
        auto d = driver(source);
        EXPECT_FALSE(transition(*d, P3)) << "source " << source;
        const Lines lines = system.traceLines();
        const std::string status = source == 0 ? "R msr C0010063" : "R msr C0010071";
        const size_t extra = source == 1 ? 2u : 0u;  // COFVID reads the status twice before its request
        EXPECT_EQ(count(lines, status), 1024u + extra) << "source " << source;
    }
}

TEST_F(VeskDriver, AFailedStatusReadNeverConfirms)
{
    // The core already reports the target; only the reads of its status fail.
    auto d = driver(CorePStateTransitionerVesk::PStateControl);
    system.machine().addFault(sim::Fault::msr(C001_0063, sim::Access::Read));
    EXPECT_FALSE(transition(*d, P0));
    system.machine().clearFaults();
    // The same driver and target succeed once the fault is gone, so the failure above came from
    // the read alone.
    EXPECT_TRUE(transition(*d, P0));
}

TEST_F(VeskDriver, EarlyFailuresWriteNothingFurther)
{
    auto d0 = driver(CorePStateTransitionerVesk::PStateControl);
    system.machine().addFault(sim::Fault::msr(C001_0062, sim::Access::Write));
    EXPECT_FALSE(transition(*d0, P1));
    // When the request itself cannot be written, the driver must not start polling: an old status
    // could otherwise be taken for a confirmation.
    EXPECT_EQ(count(system.traceLines(), "R msr"), 0u);
    system.machine().clearFaults();

    auto d1 = driver(CorePStateTransitionerVesk::COFVID);
    system.machine().addFault(sim::Fault::pci(0, 3, 0xDC, sim::Access::Read));
    EXPECT_FALSE(transition(*d1, P1));
    EXPECT_EQ(count(system.traceLines(), "W "), 0u);
    // The first fault is removed before the next is added, so the failure below is due to the
    // C001_0071 read and not to 3:DC.
    system.machine().clearFaults();
    system.machine().addFault(sim::Fault::msr(C001_0071, sim::Access::Read));
    EXPECT_FALSE(transition(*d1, P1));
    EXPECT_EQ(count(system.traceLines(), "W "), 0u);
}

TEST_F(VeskDriver, ReadCurrentFailsOnAFailedReadAndOnAnotherClass)
{
    auto d = driver(CorePStateTransitionerVesk::BoostAware);
    // The holder starts as P3, so the indexes 1 and 0 of the running P0 can only come from the
    // read.
    CorePStateVesk holder(system.pstate(0, P3));
    ASSERT_TRUE(d->readCurrent(holder));
    EXPECT_EQ(holder.hardwareIndex(), 1);
    EXPECT_EQ(holder.softwareIndex(), 0);
    system.machine().addFault(sim::Fault::msr(C001_0071, sim::Access::Read));
    EXPECT_FALSE(d->readCurrent(holder));
}

// A worker reads its core's CPU list from the holder without the core's lock while the window
// reads the current state into that holder: a read changes the register fields only.
TEST_F(VeskDriver, ReadCurrentLeavesTheHoldersCPUListInPlace)
{
    auto d = driver(CorePStateTransitionerVesk::BoostAware);
    CorePStateVesk holder(system.pstate(0, P3));
    // The address of the list's storage is compared, not its contents: an equal copy at a new
    // address would still pull the memory away from a worker iterating over the old one.
    const CPU* const* before = holder.cpus().data();
    ASSERT_TRUE(d->readCurrent(holder));
    EXPECT_EQ(holder.cpus().data(), before);
}

// The status register counts software P-states; the P-state register to read is that
// number plus the boosted states. Without the offset the column would light P0's row.
TEST_F(VeskDriver, ReadCurrentThroughPStateControlAddsTheBoostedStates)
{
    // The P-state registers start at C001_0064; software number 1 plus one boosted state is index
    // 2, which gives C001_0066.
    constexpr uint32_t C001_0066 = 0xC0010066u;  // P1's register behind the boosted Pb0
    auto d = driver(CorePStateTransitionerVesk::PStateControl);
    ASSERT_EQ(d->boostedCount(), 1);
    ASSERT_TRUE(transition(*d, P1));
    CorePStateVesk holder(system.pstate(0, P3));
    // The transition polled C001_0063 as well; clearing here leaves only the single read made by
    // readCurrent for the count below.
    system.machine().clearTrace();
    ASSERT_TRUE(d->readCurrent(holder));
    EXPECT_EQ(holder.softwareIndex(), 1);
    EXPECT_EQ(holder.hardwareIndex(), P1);
    const CorePStateVesk& p1 = system.pstate(0, P1);
    EXPECT_EQ(holder.fid(), p1.fid());
    EXPECT_EQ(holder.did(), p1.did());
    EXPECT_EQ(holder.vid(), p1.vid());
    // Joins fid and vid into one number so that a difference in either is enough. With the fields
    // from the COFVID traces, P1 gives 0x51A and P0 gives 0xC10.
    EXPECT_NE(holder.fid() * 0x100 + holder.vid(),
              system.pstate(0, P0).fid() * 0x100 + system.pstate(0, P0).vid());
    const Lines lines = system.traceLines(0);
    EXPECT_EQ(count(lines, "R msr C0010063"), 1u);
    char expected[40];
    // The " = " in the prefix ends the register number, so the line matches this register only.
    std::snprintf(expected, sizeof expected, "R msr %X = ", C001_0066);
    EXPECT_EQ(count(lines, expected), 1u);
}

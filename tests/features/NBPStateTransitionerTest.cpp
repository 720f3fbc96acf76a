// NB drivers of Sorn/Pirk, Cadi and Mure against the simulated machine, with the register
// accesses they make.

#include "features/NBPStateCadi.h"
#include "features/NBPStateMure.h"
#include "features/NBPStateSornPirk.h"
#include "features/NBPStateTableCadi.h"
#include "features/NBPStateTableMure.h"
#include "features/NBPStateTableSornPirk.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "tests/features/NBTestMachine.h"
#include "tests/support/SimulatedPlatform.h"
#include "transition/NBPStateTransitionerCadi.h"
#include "transition/NBPStateTransitionerMure.h"
#include "transition/NBPStateTransitionerSornPirk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Checks NB P-state drivers by comparing the register accesses they make with expected trace
// lines, and by peeking at what the simulated machine holds afterwards. The Sorn/Pirk and Mure
// fixtures build a platform, a state table and a driver, then clear the trace so that a test sees
// its own accesses alone; the other tests set up their own platform. On Sorn/Pirk and Mure a
// transition reads and writes the request register and, when told to wait, polls a status register
// up to 1024 times for the target state.
class SornPirkDriver : public ::testing::Test
{
protected:
    explicit SornPirkDriver(const sim::Profile& profile = sim::Profile::preset("sorn"))
        : platform(profile), machine(platform.machine()), node(platform.topology().nodes().front()),
          table(&platform.accessor(), node), driver(&platform.accessor())
    {
        machine.clearTrace();
    }

    // The cast to a reference throws std::bad_cast on an entry of another class, so a wrong table
    // entry ends the test at once.
    const NBPStateSornPirk& nbp(int index) { return dynamic_cast<const NBPStateSornPirk&>(*table[index]); }

    // Members are initialised in declaration order, so the platform must stay first: the machine,
    // node, table and driver are all taken from it.
    SimulatedPlatform platform;
    sim::Machine& machine;
    const Node* node;
    NBPStateTableSornPirk table;
    NBPStateTransitionerSornPirk driver;
};

TEST_F(SornPirkDriver, NoWaitWritesBits29And28AndReadsNoStatus)
{
    // Bit 29 selects NBP1 and bit 28 is set with either request: 80002410 | 30000000 = B0002410.
    // Without waiting, true says that the request was written, not that the state was reached.
    EXPECT_TRUE(driver.transition(nbp(1), true));
    EXPECT_EQ((Lines{"R 18 6:090 = 80002410", "W 18 6:090 = B0002410"}), nbtest::nbTrace(machine));
}

TEST_F(SornPirkDriver, ConfirmsWhenTheMachineSettles)
{
    ASSERT_TRUE(driver.transition(nbp(1), false));
    EXPECT_EQ(4u, machine.peekNode(0, 6, 0x98));
    // Settled after the model's two status reads: the second read shows the target.
    EXPECT_EQ((Lines{"R 18 6:090 = 80002410", "W 18 6:090 = B0002410", "R 18 6:098 = 00000000",
                     "R 18 6:098 = 00000004"}),
              nbtest::nbTrace(machine));
    // Going back to NBP0 clears bit 29 and keeps bit 28, so B0002410 becomes 90002410.
    ASSERT_TRUE(driver.transition(nbp(0), false));
    EXPECT_EQ(0u, machine.peekNode(0, 6, 0x98));
    EXPECT_EQ(0x90002410u, machine.peekNode(0, 6, 0x90));
}

TEST_F(SornPirkDriver, GivesUpAfter1024StatusReads)
{
    // Starts in NBP1 (status bit 2 set), so that the state already present cannot confirm the
    // request for NBP0.
    machine.pokeNode(0, 6, 0x98, 4);
    nbtest::requestPart(machine)->setNeverSettle(true);
    EXPECT_FALSE(driver.transition(nbp(0), false));
    const Lines trace = nbtest::nbTrace(machine);
    EXPECT_EQ(1024, nbtest::countLines(trace, "R 18 6:098 = 00000004"));
    // One request read, one request write and 1024 status reads make 1026 accesses.
    EXPECT_EQ(1026u, trace.size());
    // The request stays written.
    EXPECT_EQ(0x90002410u, machine.peekNode(0, 6, 0x90));
}

TEST_F(SornPirkDriver, AFailedStatusReadNeverConfirms)
{
    // NBP0 is current and bit 2 reads 0, but only through failed reads.
    machine.addFault(sim::Fault::pci(0, 6, 0x98, sim::Access::Read));
    EXPECT_FALSE(driver.transition(nbp(0), false));
    // A failed read leaves 0, which looks like NBP0, so the value alone must not confirm. The
    // driver polls on to its limit instead of stopping at the first failure.
    EXPECT_EQ(1024, nbtest::countLines(nbtest::nbTrace(machine), "R 18 6:098 = 00000000 failed"));
}

TEST_F(SornPirkDriver, SettlingOnTheOtherStateIsNotConfirmed)
{
    nbtest::requestPart(machine)->setWrongState(true);
    EXPECT_FALSE(driver.transition(nbp(1), false));
    EXPECT_EQ(0u, machine.peekNode(0, 6, 0x98));
}

TEST_F(SornPirkDriver, AFailedRequestReadWritesNothing)
{
    machine.addFault(sim::Fault::pci(0, 6, 0x90, sim::Access::Read));
    // The request changes bits of the value just read. Going on with the 0 of a failed read would
    // lose the register's other bits, so the driver must stop before the write.
    EXPECT_FALSE(driver.transition(nbp(1), false));
    EXPECT_EQ((Lines{"R 18 6:090 = 00000000 failed"}), nbtest::nbTrace(machine));
}

TEST_F(SornPirkDriver, ReadsTheCurrentStateFromD18F3xDCOrD18F6x90)
{
    NBPStateSornPirk holder(&platform.accessor(), node);
    ASSERT_TRUE(driver.readCurrent(holder));
    EXPECT_EQ(0, holder.index());
    EXPECT_EQ(800u, holder.frequency());
    EXPECT_TRUE(holder == nbp(0));
    // Status bit 2 now marks NBP1, so the values come from F6x90 instead of F3xDC. The status read
    // has to come first because it decides which of the two is read.
    machine.pokeNode(0, 6, 0x98, 4);
    machine.clearTrace();
    ASSERT_TRUE(driver.readCurrent(holder));
    EXPECT_EQ((Lines{"R 18 6:098 = 00000004", "R 18 6:090 = 80002410"}), nbtest::nbTrace(machine));
    EXPECT_EQ(1, holder.index());
    EXPECT_EQ(600u, holder.frequency());
    EXPECT_NEAR(1.10, holder.voltage(), 1e-9);
}

TEST_F(SornPirkDriver, ReadCurrentFailsOnAFailedReadOrAnotherClass)
{
    NBPStateSornPirk holder(&platform.accessor(), node);
    // The status read still works and shows NBP0; it is the read of that state's values that
    // fails.
    machine.addFault(sim::Fault::pci(0, 3, 0xDC, sim::Access::Read));
    EXPECT_FALSE(driver.readCurrent(holder));
    machine.clearFaults();
    machine.addFault(sim::Fault::pci(0, 6, 0x98, sim::Access::Read));
    EXPECT_FALSE(driver.readCurrent(holder));
    NBPStateCadi cadi(&platform.accessor(), node);
    EXPECT_FALSE(driver.readCurrent(cadi));
    EXPECT_FALSE(driver.transition(cadi, true));
}

TEST(CadiDriver, RefusesEveryRequestWithoutTouchingARegister)
{
    SimulatedPlatform platform("cadi-2node");
    NBPStateTableCadi table(&platform.accessor(), platform.topology().nodes()[1], 2);
    NBPStateTransitionerCadi driver(&platform.accessor());
    platform.machine().clearTrace();
    // Each state is requested both with and without waiting. The table was built before the trace
    // was cleared, so an access found afterwards would be the driver's.
    for (const NBPState* state : table) {
        EXPECT_FALSE(driver.transition(*state, false));
        EXPECT_FALSE(driver.transition(*state, true));
    }
    EXPECT_TRUE(nbtest::nbTrace(platform.machine()).empty());
}

TEST(CadiDriver, ReadsTheCurrentStateOfTheHoldersNode)
{
    SimulatedPlatform platform("cadi-2node");
    sim::Machine& machine = platform.machine();
    // 1 in bits 20:19 is the index, 40 sits at bit 12 and 3 at bit 3: 80000 + 28000 + 18 = A8018.
    machine.pokeNode(1, 5, 0x174, (1u << 19) | (40u << 12) | (3u << 3));
    NBPStateCadi holder(&platform.accessor(), platform.topology().nodes()[1]);
    // Enable and flag are not taken from the status register: set to 1 here, they must still be 1
    // after readCurrent.
    holder.setEnable(1);
    holder.setFlag(1);
    NBPStateTransitionerCadi driver(&platform.accessor());
    machine.clearTrace();
    ASSERT_TRUE(driver.readCurrent(holder));
    EXPECT_EQ((Lines{"R 19 5:174 = 000A8018"}), nbtest::nbTrace(machine));
    EXPECT_EQ("NBP1", holder.name());
    EXPECT_EQ(1400u, holder.frequency());
    EXPECT_NEAR(1.05, holder.voltage(), 1e-9);
    EXPECT_EQ(1, holder.enable());
    EXPECT_EQ(1, holder.flag());
    machine.addFault(sim::Fault::pci(1, 5, 0x174, sim::Access::Read));
    EXPECT_FALSE(driver.readCurrent(holder));
    NBPStateMure mure(&platform.accessor(), platform.topology().nodes()[1]);
    EXPECT_FALSE(driver.readCurrent(mure));
}

class MureDriver : public ::testing::Test
{
protected:
    // Active indexes: low [4:3] 0, high [7:6] 2; bits 13 and 11:9 set to see them cleared.
    static sim::Profile profile()
    {
        sim::Profile p = sim::Profile::preset("mure");
        p.setNodePciAll(5, 0x170, 0x80 | (1u << 13) | (7u << 9));
        // 168 is 160 + 4 * 2, the register of index 2. Its VID is split, with 40 at bit 10 and the
        // lowest bit at bit 21: (40 << 1) | 1 = 81. The FID is 6.
        p.setNodePciAll(5, 0x168, (40u << 10) | (1u << 21) | (6u << 1) | 1u);
        p.setNodePciAll(5, 0x174, 0);
        return p;
    }

    MureDriver()
        : platform(profile()), machine(platform.machine()), node(platform.topology().nodes().front()),
          table(&platform.accessor(), node, 2), driver(&platform.accessor())
    {
        machine.clearTrace();
    }

    SimulatedPlatform platform;
    sim::Machine& machine;
    const Node* node;
    NBPStateTableMure table;
    NBPStateTransitionerMure driver;
};

TEST_F(MureDriver, TheHighIndexSetsBit14)
{
    // Index 2 is the active high index, so 4000 is added to 2E80. Bits 13 and 11:9 stay set here;
    // the request for the low index is the one that clears them.
    ASSERT_TRUE(driver.transition(*table[2], false));
    const Lines trace = nbtest::nbTrace(machine);
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ("R 18 5:170 = 00002E80", trace[0]);
    EXPECT_EQ("W 18 5:170 = 00006E80", trace[1]);
    // Settled: index 2 with that state's FID, DID and VID.
    NBPStateMure holder(&platform.accessor(), node);
    ASSERT_TRUE(driver.readCurrent(holder));
    EXPECT_EQ(2, holder.index());
    EXPECT_EQ(81, holder.vid());
    EXPECT_EQ(6, holder.fid());
    EXPECT_EQ(1000u, holder.frequency());
}

TEST_F(MureDriver, TheLowIndexClearsBits14_13And11To9)
{
    // Makes index 2 current, so that settling on index 0 is a real change.
    machine.pokeNode(0, 5, 0x174, 2u << 19);
    machine.pokeNode(0, 5, 0x170, 0x80 | (1u << 14) | (1u << 13) | (7u << 9));
    EXPECT_TRUE(driver.transition(*table[0], true));
    // 6E80 loses 4000, 2000 and E00, which leaves 80: the active indexes in bits 7:6 and 4:3 must
    // survive the write.
    EXPECT_EQ((Lines{"R 18 5:170 = 00006E80", "W 18 5:170 = 00000080"}), nbtest::nbTrace(machine));
    ASSERT_TRUE(driver.transition(*table[0], false));
    EXPECT_EQ(0u, (machine.peekNode(0, 5, 0x174) >> 19) & 3);
}

TEST_F(MureDriver, AnInactiveIndexFailsWithoutAWrite)
{
    // The active indexes are 0 and 2. Index 1 matches neither, so the driver gives up after the
    // read that shows them.
    EXPECT_FALSE(driver.transition(*table[1], false));
    EXPECT_EQ((Lines{"R 18 5:170 = 00002E80"}), nbtest::nbTrace(machine));
}

TEST_F(MureDriver, GivesUpAfter1024StatusReadsAndNeverConfirmsOnFailedReads)
{
    nbtest::requestPart(machine)->setNeverSettle(true);
    EXPECT_FALSE(driver.transition(*table[2], false));
    EXPECT_EQ(1024, nbtest::countLines(nbtest::nbTrace(machine), "R 18 5:174"));
    // Settling is allowed again, so that only the failed reads keep the second request from being
    // confirmed.
    nbtest::requestPart(machine)->setNeverSettle(false);
    machine.addFault(sim::Fault::pci(0, 5, 0x174, sim::Access::Read));
    machine.clearTrace();
    // Index 0 is what a failed read would show.
    EXPECT_FALSE(driver.transition(*table[0], false));
    EXPECT_EQ(1024, nbtest::countLines(nbtest::nbTrace(machine), "R 18 5:174 = 00000000 failed"));
}

TEST_F(MureDriver, ReadCurrentJoinsTheVid)
{
    // In the status register the lowest VID bit is bit 23 and the rest starts at bit 12, again
    // giving (40 << 1) | 1 = 81. The 700 MHz expected below agrees with 100 * (10 + 4) / 2 for FID
    // 10 and DID 1.
    machine.pokeNode(0, 5, 0x174, (1u << 23) | (40u << 12) | (1u << 9) | (10u << 3) | (3u << 19));
    NBPStateMure holder(&platform.accessor(), node);
    ASSERT_TRUE(driver.readCurrent(holder));
    EXPECT_EQ(81, holder.vid());
    EXPECT_EQ(10, holder.fid());
    EXPECT_EQ(1, holder.did());
    EXPECT_EQ(3, holder.index());
    EXPECT_EQ(700u, holder.frequency());
    machine.addFault(sim::Fault::pci(0, 5, 0x174, sim::Access::Read));
    EXPECT_FALSE(driver.readCurrent(holder));
    NBPStateCadi cadi(&platform.accessor(), node);
    EXPECT_FALSE(driver.readCurrent(cadi));
    EXPECT_FALSE(driver.transition(cadi, false));
}

TEST(MureMachine, SettlesOnTheOtherActiveIndexWhenTold)
{
    SimulatedPlatform platform("mure");
    NBPStateTableMure table(&platform.accessor(), platform.topology().nodes().front(), 0);
    NBPStateTransitionerMure driver(&platform.accessor());
    nbtest::requestPart(platform.machine())->setWrongState(true);
    EXPECT_FALSE(driver.transition(*table[0], false));
    // The other active index of this preset is 1, so the model ends there although index 0 was
    // requested.
    EXPECT_EQ(1u, (platform.machine().peekNode(0, 5, 0x174) >> 19) & 3);
}

TEST(MureMachine, ARequestAlsoSettlesByTime)
{
    sim::Profile profile = sim::Profile::preset("mure");
    // 100000 reads lie far beyond the driver's 1024, so only the elapsed time, zero microseconds
    // here, can settle the request.
    profile.behaviour.insert("settleReads", 100000);
    profile.behaviour.insert("settleMicroseconds", 0);
    SimulatedPlatform platform(profile);
    NBPStateTableMure table(&platform.accessor(), platform.topology().nodes().front(), 0);
    NBPStateTransitionerMure driver(&platform.accessor());
    EXPECT_TRUE(driver.transition(*table[0], false));
    // The shift binds tighter than the mask: 901D >> 1 = 480E, and 480E & 3F = E. Once settled,
    // the status register must show this FID of 14 in bits 8:3.
    EXPECT_EQ(0x0000901Du >> 1 & 0x3F, (platform.machine().peekNode(0, 5, 0x174) >> 3) & 0x3F);
}

} // namespace

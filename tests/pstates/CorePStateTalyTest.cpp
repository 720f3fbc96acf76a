/*
 * Checks how Taly core P-states are decoded, compared and written, and how the fused registers are
 * opened for a read, on a simulated machine. A P-state built from an MSR, a fused register or a
 * firmware entry derives frequency, voltage and index from the register it selects. The fused
 * registers need bit 33 of NB_CFG: NbCfgBitGuard sets it, the PCI read follows, and the guard
 * clears the bit again if it was clear before. The order of accesses matters there, so those tests
 * compare the recorded trace or its length.
 */
#include "lowlevel/PCI.h"
#include "lowlevel/PSSEntry.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePStateError.h"
#include "pstates/CorePStateTableTaly.h"
#include "pstates/CorePStateTaly.h"
#include "pstates/NbCfgBitGuard.h"
#include "tests/pstates/RegisterTrace.h"
#include "tests/pstates/VeskTestSystem.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr uint32_t NB_CFG = 0xC001001Fu;
// With this bit clear the fused registers read as 0 and the read still succeeds, so the value
// alone does not tell that the view was closed.
constexpr uint64_t NB_CFG_BIT33 = 1ull << 33;
constexpr uint32_t MSR_C001_0064 = CorePStateTaly::MSR_C001_0064;
constexpr uint16_t D18F4x1E0 = CorePStateTaly::D18F4x1E0;

struct FrequencyCase {
    uint8_t fid;
    uint8_t did;
    uint32_t mhz;
};

class CorePStateTalyTest : public ::testing::Test
{
protected:
    CorePStateTalyTest() : system(sim::Profile::preset("taly")) {}

    const CPU* cpu0() const { return system.cpu(0); }
    // A line starts with R or W; a write ends with the value written, a failed access with an
    // exclamation mark.
    std::vector<std::string> nbCfgTrace() { return registerTrace(system.machine(), {tracedMsr(NB_CFG)}); }

    VeskTestSystem system;
};

TEST_F(CorePStateTalyTest, FrequencyIsHundredTimesFidPlusEightOverTheDivisor)
{
    // The divisor is 2 to the power of did: fid 16 and did 1 give 100 * 24 / 2 = 1200. The last
    // case is 7100 / 128, about 55.5, and comes out as 55. The first and fourth are different
    // codes for the same 800 MHz.
    const FrequencyCase cases[] = {{0, 0, 800}, {16, 1, 1200}, {13, 0, 2100}, {8, 1, 800}, {63, 7, 55}};
    for (const FrequencyCase& c : cases) {
        CorePStateTaly pstate(system.accessor(), cpu0());
        pstate.setFid(c.fid);
        pstate.setDid(c.did);
        EXPECT_EQ(c.mhz, pstate.frequency()) << "fid " << int(c.fid) << " did " << int(c.did);
    }
}

TEST_F(CorePStateTalyTest, PresetRegistersDecode)
{
    const uint32_t mhz[] = {2100, 1600, 1200, 800};
    const double volts[] = {1.30, 1.20, 1.10, 1.00};
    // None of the four is boosted, so name, software index and hardware index agree.
    for (int n = 0; n < 4; ++n) {
        CorePStateTaly pstate(system.accessor(), cpu0(), MSR_C001_0064 + n, false);
        EXPECT_EQ(mhz[n], pstate.frequency());
        EXPECT_DOUBLE_EQ(volts[n], pstate.voltage());
        EXPECT_EQ("P" + std::to_string(n), pstate.name());
        EXPECT_EQ(n, pstate.softwareIndex());
        EXPECT_EQ(n, pstate.hardwareIndex());
        EXPECT_FALSE(pstate.isBoosted());
        // 300 MHz comes from NB FID 4 and memory clock 2, as in the table test below. 1.15 V is
        // code 32: 1.55 - 32 * 0.0125.
        EXPECT_EQ(300u, pstate.nbFrequency());
        EXPECT_DOUBLE_EQ(1.15, pstate.nbVoltage());
    }
    CorePStateTaly p0(system.accessor(), cpu0(), MSR_C001_0064, false);
    EXPECT_EQ(30, p0.iddValue());
}

struct NbCase {
    uint8_t enabled, nbFid, memClkFreq, valid;
    uint32_t mhz;
};

// Has a suite name of its own because GoogleTest does not allow TEST and TEST_F in one suite. The
// row is the NB FID plus 8, or 16 while the FID is not enabled, and the memory clock picks the
// column. Codes outside the table give 0.
TEST(CorePStateTalyNb, FrequencyTable)
{
    const NbCase cases[] = {
        {0, 0, 3, 1, 400},   // row 16 while the NB FID is not enabled
        {0, 30, 1, 1, 266},  // whatever nbFid holds
        {1, 3, 1, 1, 244},   // row 11
        {1, 4, 2, 1, 300},   // the preset: row 12, column 2
        {1, 24, 3, 1, 400},  // row 32, the last
        {1, 3, 1, 0, 0},     // memory clock not valid
        {1, 3, 4, 1, 0},     {1, 3, 7, 1, 0},  // no column
        {1, 25, 1, 1, 0},    {1, 63, 0, 1, 0}, // no row
    };
    for (const NbCase& c : cases)
        EXPECT_EQ(c.mhz, CorePStateTaly::nbFrequencyOf(c.enabled, c.nbFid, c.memClkFreq, c.valid))
            << int(c.enabled) << "," << int(c.nbFid) << "," << int(c.memClkFreq) << "," << int(c.valid);
}

TEST_F(CorePStateTalyTest, NbRegistersAreReadInOrder)
{
    // Cleared before the constructor, since the reads under test happen inside it.
    system.machine().clearTrace();
    CorePStateTaly pstate(system.accessor(), cpu0());
    const std::vector<std::string> expected = {"R pci 2x094", "R pci 3x0D4", "R pci 3x0DC"};
    EXPECT_EQ(expected, registerTrace(system.machine(), {tracedPci(2, 0x94), tracedPci(3, 0xD4),
                                                         tracedPci(3, 0xDC)}));
    // No P-state register was named, so the index stays at 255 while the northbridge values are
    // already filled in.
    EXPECT_EQ(255, pstate.hardwareIndex());
    EXPECT_EQ(2, pstate.memClkFreq());
    EXPECT_EQ(1, pstate.memClkFreqValid());
    EXPECT_EQ(32, pstate.nbVid());
}

TEST_F(CorePStateTalyTest, FusedReadOpensAndClosesTheGuard)
{
    system.machine().clearTrace();
    // The fused registers are four bytes apart, so offset 4 is the second one and gives index 1.
    CorePStateTaly pstate(system.accessor(), cpu0(), static_cast<uint16_t>(D18F4x1E0 + 4), false);
    EXPECT_EQ(1600u, pstate.frequency());
    EXPECT_EQ(1, pstate.hardwareIndex());
    EXPECT_EQ(30, pstate.iddValue());
    // The guard reads, sets the bit and reads it back before the fused register is touched. It
    // reads NB_CFG once more before clearing, so the last write is based on the current value. The
    // two written values differ in bit 33 alone.
    const std::vector<std::string> expected = {
        "R msr C001001F", "W msr C001001F 0040000200000000", "R msr C001001F", "R pci 4x1E4",
        "R msr C001001F", "W msr C001001F 0040000000000000"};
    EXPECT_EQ(expected, registerTrace(system.machine(), {tracedMsr(NB_CFG), tracedPci(4, 0x1E4)}));
}

TEST_F(CorePStateTalyTest, RefusedFusedPStateStillRestoresTheBit)
{
    system.machine().clearTrace();
    try {
        // Offset 16 is the fifth register, which is disabled. The constructor throws after the bit
        // was set, so it has to be cleared again while the exception leaves.
        CorePStateTaly pstate(system.accessor(), cpu0(), static_cast<uint16_t>(D18F4x1E0 + 16), false);
        FAIL() << "a disabled fused P-state was built";
    } catch (const CorePStateError& e) {
        EXPECT_STREQ("PState Disabled", e.what());
    }
    EXPECT_EQ(0u, system.machine().peekMsr(0, NB_CFG) & NB_CFG_BIT33);
    // Set, read back, read, cleared.
    EXPECT_EQ(5u, nbCfgTrace().size());
}

// A fused register read while NB_CFG bit 33 could not be set (or NB_CFG not read) was not
// read at all: no P-state is made from it, not even a disabled one, so no table of zeros can
// be loaded and written back.
TEST(CorePStateTalyFused, AClosedViewMakesNoPStateEvenWithDisabledOnesIncluded)
{
    // Each round has its own machine, which keeps the two faults apart. With the read failing the
    // bit's state is unknown, with the write failing it cannot be set; both must end in the same
    // refusal.
    for (sim::Access access : {sim::Access::Read, sim::Access::Write}) {
        VeskTestSystem system(sim::Profile::preset("taly"));
        system.machine().addFault(sim::Fault::msr(NB_CFG, access));
        try {
            CorePStateTaly pstate(system.accessor(), system.cpu(0), D18F4x1E0, true);
            ADD_FAILURE() << "a fused P-state was built through a closed view";
        } catch (const CorePStateError& e) {
            EXPECT_STREQ("Fused PState registers not readable", e.what());
        }
        // The table does not pass on the error of its P-states: it is built and stays empty.
        CorePStateTableTaly table(system.accessor(), system.cpu(0), CorePStateTable::Fused, true);
        EXPECT_TRUE(table.pstates.empty());
    }
}

// The machine hides the fused registers unless a CPU of the node has bit 33 set.
TEST_F(CorePStateTalyTest, FusedRegistersReadZeroWithoutTheBit)
{
    PCI* pci = system.accessor().pci();
    // Starts at 1, so the 0 expected below has to come from the read itself.
    uint32_t value = 1;
    ASSERT_TRUE(pci->readExt32(0, 0, 0x18, 4, D18F4x1E0, value));
    EXPECT_EQ(0u, value);
    system.machine().pokeMsr(1, NB_CFG, 0x0040000200000000ull);
    ASSERT_TRUE(pci->readExt32(0, 0, 0x18, 4, D18F4x1E0, value));
    // Fid 0Dh and Did 0 give 100 * 21 = 2100 MHz, and code 14h in bits 15:9 gives 1.30 V, the same
    // as P0 in the MSRs.
    EXPECT_EQ(0x083C280Du, value);
}

TEST(CorePStateTalyGuard, GuardMadeWhileSetNeverWrites)
{
    sim::Profile profile = sim::Profile::preset("taly");
    // The bit is set before any guard exists, so it is not the guard's to clear.
    profile.setMsr(NB_CFG, 0x0040000200000000ull);
    VeskTestSystem system(profile);
    system.machine().clearTrace();
    {
        CorePStateTaly pstate(system.accessor(), system.cpu(0), static_cast<uint16_t>(D18F4x1E0), false);
        NbCfgBitGuard guard(system.accessor(), system.cpu(0));
        // Neither the repeated calls nor the destructor after them may write.
        guard.restore();
        guard.restore();
    }
    for (const std::string& line : registerTrace(system.machine(), {tracedMsr(NB_CFG)}))
        EXPECT_EQ('R', line[0]) << line;
    EXPECT_NE(0u, system.machine().peekMsr(0, NB_CFG) & NB_CFG_BIT33);
}

TEST(CorePStateTalyGuard, FailedReadCountsAsSetAndWritesNothing)
{
    VeskTestSystem system(sim::Profile::preset("taly"));
    // The fault covers one read. If the guard tried again later, that read would succeed and add a
    // line to the trace.
    system.machine().addFault(sim::Fault::msr(NB_CFG, sim::Access::Read, -1, sim::Fault::Once));
    system.machine().clearTrace();
    {
        NbCfgBitGuard guard(system.accessor(), system.cpu(0));
        // An unknown state counts as set, so the guard leaves the register alone from start to
        // end.
        EXPECT_TRUE(guard.wasSet());
    }
    const std::vector<std::string> expected = {"R msr C001001F !"};
    EXPECT_EQ(expected, registerTrace(system.machine(), {tracedMsr(NB_CFG)}));
}

TEST(CorePStateTalyGuard, RestoredOnceOnDestruction)
{
    VeskTestSystem system(sim::Profile::preset("taly"));
    system.machine().clearTrace();
    {
        // Uses CPU 1 to show that the guard works on the CPU it is given. The inner block ends the
        // guard's life before the register is checked again.
        NbCfgBitGuard guard(system.accessor(), system.cpu(1));
        EXPECT_FALSE(guard.wasSet());
        EXPECT_NE(0u, system.machine().peekMsr(1, NB_CFG) & NB_CFG_BIT33);
    }
    EXPECT_EQ(0u, system.machine().peekMsr(1, NB_CFG) & NB_CFG_BIT33);
    // Read, set, read back; read, cleared.
    EXPECT_EQ(5u, registerTrace(system.machine(), {tracedMsr(NB_CFG)}).size());
}

TEST_F(CorePStateTalyTest, FirmwareEntriesSelectOnlyTheEightRegisters)
{
    PSSEntry entry;
    // There is no boosted state to skip, so Control 2 is register 2.
    entry.Control = 2;
    CorePStateTaly p2(system.accessor(), cpu0(), entry, false);
    EXPECT_EQ(1200u, p2.frequency());
    EXPECT_EQ(2, p2.hardwareIndex());
    ASSERT_NE(nullptr, p2.pssEntry());
    // The caller owns the clone, hence the unique_ptr. The copy has to carry the firmware entry
    // along and compare equal.
    std::unique_ptr<CorePState> copy(p2.clone());
    ASSERT_NE(nullptr, copy->pssEntry());
    EXPECT_TRUE(*copy == p2);

    entry.Control = 4;  // C001_0068: disabled
    EXPECT_THROW(CorePStateTaly(system.accessor(), cpu0(), entry, false), CorePStateError);
    // The last argument admits a disabled register, but it does not widen the range: Control 8
    // below is refused with the same argument, as the registers end at 7.
    EXPECT_NO_THROW(CorePStateTaly(system.accessor(), cpu0(), entry, true));
    entry.Control = 8;  // beyond C001_006B
    try {
        CorePStateTaly(system.accessor(), cpu0(), entry, true);
        FAIL() << "an out-of-range Control was accepted";
    } catch (const CorePStateError& e) {
        EXPECT_STREQ("PSS is referencing PState 8 , which is out of range.", e.what());
    }
}

TEST_F(CorePStateTalyTest, XpssControlMustBeEightBytes)
{
    XPSSEntry entry;
    entry.Control = {1, 0, 0, 0, 0, 0, 0, 0};
    entry.Status = entry.Control;
    CorePStateTaly p1(system.accessor(), cpu0(), entry, false);
    EXPECT_EQ(1600u, p1.frequency());
    // The value 1 would name a valid register, so the refusal can be due to the length alone.
    entry.Control = {1, 0, 0, 0};
    try {
        CorePStateTaly(system.accessor(), cpu0(), entry, false);
        FAIL() << "a 4-byte Control was accepted";
    } catch (const CorePStateError& e) {
        EXPECT_STREQ("XPSS Control size incorrect (must be 64 bits)", e.what());
    }
    // Eight bytes pass the length check; 9 then fails on the range, although disabled P-states are
    // asked for.
    entry.Control = {9, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_THROW(CorePStateTaly(system.accessor(), cpu0(), entry, true), CorePStateError);
}

TEST_F(CorePStateTalyTest, WriteToMsrKeepsOtherBits)
{
    // The preset codes of P3 (Fid 8, Did 1, Vid 44) plus bit 20, which lies outside the fields
    // changed here and has to survive.
    system.machine().pokeMsr(0, MSR_C001_0064 + 3, 0x8000001E00005848ull | (1ull << 20));
    CorePStateTaly p3(system.accessor(), cpu0(), MSR_C001_0064 + 3, false);
    p3.setFid(10);
    p3.setVid(40);
    ASSERT_TRUE(p3.writeToMsr(system.accessor(), MSR_C001_0064 + 3));
    // 5848h becomes 504Ah: Vid 40 << 9 is 5000h, the unchanged Did 1 is 40h and Fid 10 is 0Ah.
    EXPECT_EQ(0x8000001E0000504Aull | (1ull << 20), system.machine().peekMsr(0, MSR_C001_0064 + 3));
    // With the old value unreadable the other bits cannot be kept, so the write must not happen.
    system.machine().addFault(sim::Fault::msr(MSR_C001_0064 + 3, sim::Access::Read));
    system.machine().clearTrace();
    EXPECT_FALSE(p3.writeToMsr(system.accessor(), MSR_C001_0064 + 3));
    for (const std::string& line : registerTrace(system.machine(), {tracedMsr(MSR_C001_0064 + 3)}))
        EXPECT_EQ('R', line[0]) << line;
}

TEST_F(CorePStateTalyTest, ComparesByCpuAndCodes)
{
    CorePStateTaly p0(system.accessor(), cpu0(), MSR_C001_0064, false);
    CorePStateTaly p1(system.accessor(), cpu0(), MSR_C001_0064 + 1, false);
    CorePStateTaly other(system.accessor(), system.cpu(1), MSR_C001_0064, false);
    // On one CPU the P-state with 1600 MHz ranks below the one with 2100 MHz.
    EXPECT_TRUE(p1 < p0);
    EXPECT_FALSE(p0 < p1);
    // The same register on two CPUs gives P-states that are neither equal nor ordered either way.
    // Compare or sort P-states of one CPU only, as a mixed list has no consistent order.
    EXPECT_FALSE(p0 == other);
    EXPECT_FALSE(p0 < other);
    EXPECT_FALSE(other < p0);
}

} // namespace

/*
 * Checks how Vesk core P-states are read into a table and written back, on a simulated machine in
 * place of real registers. A test pokes registers where the preset values do not fit, builds a
 * table from the MSRs, firmware entries or fused registers, and compares names and limits. The
 * write tests change P-states in memory, write them, then peek the registers and go through the
 * recorded accesses. A peek still sees the stored value while a simulated fault makes the
 * accessor's read fail. Faults are added after the object is built, because its constructor has to
 * read the registers first.
 */
#include "lowlevel/CPU.h"
#include "lowlevel/PSSEntry.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePStateError.h"
#include "pstates/CorePStateTableVesk.h"
#include "pstates/CorePStateVesk.h"
#include "pstates/NodeRegisterLock.h"
#include "pstates/CorePStateTableWriter.h"
#include "tests/pstates/VeskTestSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t MSR_C001_0064 = CorePStateVesk::MSR_C001_0064;
// Bit 63 of a P-state register marks the P-state as enabled. A table leaves out registers with
// this bit clear unless its last constructor argument asks for disabled ones.
constexpr uint64_t ENABLE = 1ull << 63;

// Keeps the table's order, so one comparison covers which P-states were built, how they are
// numbered and that the boosted one leads.
std::vector<std::string> namesOf(const CorePStateTable& table)
{
    std::vector<std::string> names;
    for (const CorePState* pstate : table.pstates)
        names.push_back(pstate->name());
    return names;
}

// Control selects the register. With one boosted state in front, Control n means register n + 1,
// so {0, 1} gives P0 and P1 from registers 1 and 2.
std::vector<PSSEntry> pssEntries(std::initializer_list<uint32_t> controls)
{
    std::vector<PSSEntry> entries;
    for (uint32_t control : controls) {
        PSSEntry entry;
        entry.Control = control;
        entry.Status = control;
        entries.push_back(entry);
    }
    return entries;
}

// Reads do not count, so a read-modify-write that stops after its read gives false. CPU, node and
// PCI function are not compared: a write to the same offset in another function would match too.
bool writesTo(const std::vector<sim::TraceEntry>& trace, sim::Space space, uint32_t reg)
{
    for (const sim::TraceEntry& access : trace) {
        if (access.space == space && access.write && access.reg == reg)
            return true;
    }
    return false;
}

// GoogleTest builds a new fixture for each test, so pokes and faults do not carry over to the next
// one.
class CorePStateTableVeskTest : public ::testing::Test
{
protected:
    CorePStateTableVeskTest()
        : system(VeskTestSystem::veskProfile(1))
    {
    }

    sim::Machine& machine() { return system.machine(); }
    const CPU* cpu0() { return system.cpu(0); }

    VeskTestSystem system;
};

TEST_F(CorePStateTableVeskTest, MsrTableHoldsTheBoostedStateFirst)
{
    CorePStateTableVesk table(system.accessor(), cpu0(), CorePStateTable::Msr, false);
    EXPECT_EQ(CorePStateTable::Msr, table.source);
    EXPECT_EQ((std::vector<std::string>{"Pb0", "P0", "P1", "P2", "P3"}), namesOf(table));
    EXPECT_EQ(1, table.boostStateCount());
    // COFVID status 0045006000000000h: MaxCpuCof 22h, MinVid 40h, MaxVid 0Ch.
    EXPECT_EQ(3400u, table.maxFrequency());
    // The smaller code is the higher voltage: 1.55 V less 0.0125 V per step gives 1.4 V for code
    // 12 and 0.75 V for code 64.
    EXPECT_EQ(0x0C, table.maxVid());
    EXPECT_EQ(0x40, table.minVid());
    EXPECT_DOUBLE_EQ(1.4, table.maxVoltage());
    EXPECT_DOUBLE_EQ(0.75, table.minVoltage());
}

TEST_F(CorePStateTableVeskTest, ZeroLimitCodesGiveZeroVolts)
{
    // By the usual step, code 0 would mean 1.55 V. As a limit it has to come out as 0 V instead,
    // and a zero MaxCpuCof as 0 MHz.
    machine().pokeMsr(0, CorePStateTableVesk::MSR_C001_0071, 0);
    CorePStateTableVesk table(system.accessor(), cpu0(), CorePStateTable::Msr, false);
    EXPECT_EQ(0u, table.maxFrequency());
    EXPECT_EQ(0.0, table.maxVoltage());
    EXPECT_EQ(0.0, table.minVoltage());
}

TEST_F(CorePStateTableVeskTest, PssTableStartsWithTheBoostedStateFromTheMsr)
{
    CorePStateTableVesk table(system.accessor(), cpu0(), pssEntries({0, 1, 2, 3}), false);
    EXPECT_EQ(CorePStateTable::Pss, table.source);
    EXPECT_EQ((std::vector<std::string>{"Pb0", "P0", "P1", "P2", "P3"}), namesOf(table));
    // The entries start at P0, so Pb0 is made from its MSR alone and has no entry to return.
    // Callers must expect null here.
    EXPECT_EQ(nullptr, table.pstates[0]->pssEntry());
    ASSERT_NE(nullptr, table.pstates[1]->pssEntry());
    EXPECT_EQ(0u, table.pstates[1]->pssEntry()->Control);
}

TEST_F(CorePStateTableVeskTest, NoBoostedStateWhenD18F4x15CBit2IsClear)
{
    machine().pokeNode(0, 4, 0x15C, 0);
    CorePStateTableVesk table(system.accessor(), cpu0(), pssEntries({0, 1}), false);
    EXPECT_EQ(0, table.boostStateCount());
    // Without boost, Control 0 is the first register.
    EXPECT_EQ((std::vector<std::string>{"P0", "P1"}), namesOf(table));
    // This is the register that the boosted tables call Pb0; with no boosted state to skip, it
    // becomes P0.
    EXPECT_EQ(3400u, table.pstates[0]->frequency());
}

TEST_F(CorePStateTableVeskTest, EntriesOfDisabledOrMissingRegistersAreLeftOut)
{
    // Register 2 is P1, because the boosted state takes register 0. With its enable bit clear,
    // Control 1 is dropped, while Control 7 lies beyond the five registers. P2 keeps its number
    // although P1 is gone.
    machine().pokeMsr(0, MSR_C001_0064 + 2, VeskTestSystem::P1 & ~ENABLE);
    CorePStateTableVesk table(system.accessor(), cpu0(), pssEntries({0, 1, 2, 7}), false);
    EXPECT_EQ((std::vector<std::string>{"Pb0", "P0", "P2"}), namesOf(table));

    // Asking for disabled P-states brings P1 back but not Control 7, which has no register to
    // read.
    CorePStateTableVesk withDisabled(system.accessor(), cpu0(), pssEntries({0, 1, 2, 7}), true);
    EXPECT_EQ((std::vector<std::string>{"Pb0", "P0", "P1", "P2"}), namesOf(withDisabled));
    EXPECT_FALSE(withDisabled.pstates[2]->isEnabled());
}

TEST_F(CorePStateTableVeskTest, MalformedXpssEntryIsSkipped)
{
    std::vector<XPSSEntry> entries(3);
    entries[0].Control = {0, 0, 0, 0, 0, 0, 0, 0};
    // Four bytes where Control needs eight. The error costs this entry alone: P0 and P2 are still
    // built around the gap.
    entries[1].Control = {1, 0, 0, 0};
    entries[2].Control = {2, 0, 0, 0, 0, 0, 0, 0};
    CorePStateTableVesk table(system.accessor(), cpu0(), entries, false);
    EXPECT_EQ(CorePStateTable::Xpss, table.source);
    EXPECT_EQ((std::vector<std::string>{"Pb0", "P0", "P2"}), namesOf(table));
}

TEST_F(CorePStateTableVeskTest, FusedTable)
{
    CorePStateTableVesk table(system.accessor(), cpu0(), CorePStateTable::Fused, false);
    EXPECT_EQ(CorePStateTable::Fused, table.source);
    // The fifth fused register has its enable bit clear.
    EXPECT_EQ((std::vector<std::string>{"Pb0", "P0", "P1", "P2"}), namesOf(table));
    EXPECT_EQ(3400u, table.pstates[0]->frequency());
}

TEST_F(CorePStateTableVeskTest, UnknownSourceIsRefused)
{
    // This constructor receives no entries, so Pss is refused like the others; firmware entries go
    // through the constructor that takes them.
    for (CorePStateTable::Source source : {CorePStateTable::Auto, CorePStateTable::Pss,
                                           CorePStateTable::Generated, CorePStateTable::Custom}) {
        try {
            CorePStateTableVesk table(system.accessor(), cpu0(), source, false);
            // ADD_FAILURE records the failure and goes on, so one accepted source does not hide
            // the result for the next.
            ADD_FAILURE() << "source " << source << " accepted";
        } catch (const CorePStateError& e) {
            EXPECT_STREQ("PStateTableVesk: Unknown Source", e.what());
        }
    }
}

// Only the eight fields change; every other bit of the register survives.
TEST_F(CorePStateTableVeskTest, WriteToMsrKeepsTheOtherBits)
{
    // Ones in bits 62:42, 24:23 and 21:16, which lie between the fields. Bit 22 is left clear
    // because it is the NbDid field.
    const uint64_t reserved = 0x7FFFFC0001BF0000ull | (1ull << 23) | (1ull << 24);
    machine().pokeMsr(0, MSR_C001_0064 + 2, VeskTestSystem::P1 | reserved);
    CorePStateVesk pstate(system.accessor(), cpu0(), MSR_C001_0064 + 2, false);
    pstate.setFid(0x2A);
    pstate.setDid(3);
    pstate.setVid(0x55);
    pstate.setNbDid(1);
    pstate.setNbVid(0x11);
    pstate.setIddValue(0x99);
    pstate.setIddDiv(2);
    pstate.setEnabled(false);
    ASSERT_TRUE(pstate.writeToMsr(system.accessor(), MSR_C001_0064 + 2));

    // From the top: IddDiv in 41:40, IddValue in 39:32, NbVid in 31:25, NbDid in 22, Vid in 15:9,
    // Did in 8:6 and Fid in 5:0. Bit 63 is missing because the P-state was disabled.
    const uint64_t expected = reserved | (2ull << 40) | (0x99ull << 32) | (0x11ull << 25)
                              | (1ull << 22) | (0x55ull << 9) | (3ull << 6) | 0x2A;
    EXPECT_EQ(expected, machine().peekMsr(0, MSR_C001_0064 + 2));
}

TEST_F(CorePStateTableVeskTest, WriteToMsrMasksEachFieldToItsWidth)
{
    CorePStateVesk pstate(system.accessor(), cpu0(), MSR_C001_0064 + 1, false);
    // FFh is too wide for these fields of 6, 3, 7 and 1 bits. Unmasked, Fid would run into Did,
    // and NbDid would spill into bits 23 to 29, part of NbVid.
    pstate.setFid(0xFF);
    pstate.setDid(0xFF);
    pstate.setVid(0xFF);
    pstate.setNbDid(0xFF);
    ASSERT_TRUE(pstate.writeToMsr(system.accessor(), MSR_C001_0064 + 1));
    const uint64_t written = machine().peekMsr(0, MSR_C001_0064 + 1);
    EXPECT_EQ(VeskTestSystem::P0 | 0xFFFFull | (1ull << 22),
              written);
}

TEST_F(CorePStateTableVeskTest, FailedReadWritesNothing)
{
    CorePStateVesk pstate(system.accessor(), cpu0(), MSR_C001_0064 + 2, false);
    pstate.setFid(0);
    // Without the old value the bits between the fields would be lost, so writeToMsr has to give
    // up before its write.
    machine().addFault(sim::Fault::msr(MSR_C001_0064 + 2, sim::Access::Read));
    machine().clearTrace();
    EXPECT_FALSE(pstate.writeToMsr(system.accessor(), MSR_C001_0064 + 2));
    EXPECT_FALSE(writesTo(machine().trace(), sim::Space::Msr, MSR_C001_0064 + 2));
    EXPECT_EQ(VeskTestSystem::P1, machine().peekMsr(0, MSR_C001_0064 + 2));
}

// A write of values keeps PstateMaxVal as it is (a cap the firmware set stays); one that
// disables a register sets it to the highest enabled P-state over the tables written (the
// node's one here).
TEST_F(CorePStateTableVeskTest, WriteTableSetsPStateMaxValue)
{
    // Bits 10:8 start at 0 and the other bits at 1, so both an unwanted change of the field and a
    // lost neighbour would show.
    machine().pokeNode(0, 3, 0xDC, 0xFFFFF8FFu);
    CorePStateTableVesk table(system.accessor(), cpu0(), CorePStateTable::Msr, false);
    // The table holds plain pointers, so pop_back alone would leak the P-state. Register 4 itself
    // stays enabled, but it no longer counts for the highest P-state of the table.
    delete table.pstates.back();
    table.pstates.pop_back();  // hardware indexes 0 to 3
    table.pstates[1]->setFid(3);
    ASSERT_EQ(std::vector<bool>{true}, CorePStateTableWriter::write({&table}));
    EXPECT_EQ(0xFFFFF8FFu, machine().peekNode(0, 3, 0xDC));
    EXPECT_EQ(3u, machine().peekMsr(0, MSR_C001_0064 + 1) & 0x3F);

    // With index 3 disabled, index 2 is the highest enabled one in the table: 2 << 8 turns F8FFh
    // into FAFFh.
    table.pstates.back()->setEnabled(false);
    ASSERT_EQ(std::vector<bool>{true}, CorePStateTableWriter::write({&table}));
    EXPECT_EQ(0xFFFFFAFFu, machine().peekNode(0, 3, 0xDC));
    EXPECT_EQ(2, table.pstateMaxVal());
    EXPECT_EQ(VeskTestSystem::P3, machine().peekMsr(0, MSR_C001_0064 + 4));
}

TEST_F(CorePStateTableVeskTest, AHardwareIndexAboveFourRefusesTheTableBeforeAnyWrite)
{
    CorePStateTableVesk table(system.accessor(), cpu0(), CorePStateTable::Msr, false);
    // The changes sit on both sides of the bad index. If indexes were checked one by one while
    // writing, register 1 would already hold Fid 7.
    table.pstates[1]->setFid(7);
    table.pstates[2]->setHardwareIndex(5);
    table.pstates[3]->setFid(9);
    machine().clearTrace();
    EXPECT_FALSE(table.writeToHardware(CorePStateTable::Msr));
    EXPECT_EQ(VeskTestSystem::P0, machine().peekMsr(0, MSR_C001_0064 + 1));
    EXPECT_EQ(VeskTestSystem::P2, machine().peekMsr(0, MSR_C001_0064 + 3));
    for (const sim::TraceEntry& access : machine().trace())
        EXPECT_FALSE(access.write) << std::hex << access.reg;
    EXPECT_EQ(4, table.pstateMaxVal());
}

TEST_F(CorePStateTableVeskTest, NegativeHardwareIndexIsNotWritten)
{
    CorePStateTableVesk table(system.accessor(), cpu0(), CorePStateTable::Msr, false);
    // Base plus -1 would address C001_0063, which is not a P-state register. One such index stops
    // the write of the whole table.
    table.pstates[0]->setHardwareIndex(-1);
    machine().clearTrace();
    EXPECT_FALSE(table.writeToMsrs());
    for (const sim::TraceEntry& access : machine().trace())
        EXPECT_FALSE(access.write) << std::hex << access.reg;
}

TEST_F(CorePStateTableVeskTest, OnlyMsrSourceIsWritten)
{
    CorePStateTableVesk table(system.accessor(), cpu0(), CorePStateTable::Msr, false);
    machine().clearTrace();
    // The argument names the destination, not the table's own source: this table came from the
    // MSRs and is still refused.
    EXPECT_FALSE(table.writeToHardware(CorePStateTable::Pss));
    EXPECT_FALSE(table.writeToHardware(CorePStateTable::Fused));
    for (const sim::TraceEntry& access : machine().trace())
        EXPECT_FALSE(access.write);
}

TEST_F(CorePStateTableVeskTest, PStateMaxValueReadModifyWrite)
{
    // Bits 15:8 are 56h, so the field holds 6. F2h is cut to its low three bits, 2, which makes
    // 52h and keeps the other five bits.
    machine().pokeNode(0, 3, 0xDC, 0x12345678u);
    CorePStateTableVesk table(system.accessor(), cpu0(), CorePStateTable::Msr, false);
    ASSERT_TRUE(table.setPStateMaxVal(0xF2));
    EXPECT_EQ(0x12345278u, machine().peekNode(0, 3, 0xDC));
    EXPECT_EQ(2, table.pstateMaxVal());

    // The setter must not write a register whose other bits it could not read. With the same read
    // failing, pstateMaxVal answers 0.
    machine().addFault(sim::Fault::pci(0, 3, 0xDC, sim::Access::Read));
    machine().clearTrace();
    EXPECT_FALSE(table.setPStateMaxVal(5));
    EXPECT_FALSE(writesTo(machine().trace(), sim::Space::Pci, 0xDC));
    EXPECT_EQ(0x12345278u, machine().peekNode(0, 3, 0xDC));
    EXPECT_EQ(0, table.pstateMaxVal());
}

// The read-modify-write of D18F3xDC holds the node's register lock, so it cannot
// interleave with another read-modify-write of the node's registers.
TEST_F(CorePStateTableVeskTest, PStateMaxValueWaitsForTheNodeLock)
{
    CorePStateTableVesk table(system.accessor(), cpu0(), CorePStateTable::Msr, false);
    // Taken before the thread starts, so the setter cannot get to the register first.
    std::unique_lock<std::mutex> held(NodeRegisterLock::forNode(0));
    bool written = false;
    std::thread writer([&] { written = table.setPStateMaxVal(2); });
    // Gives the writer time to reach the lock. A setter that ignored it would normally have stored
    // 200h by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(0x400u, machine().peekNode(0, 3, 0xDC));
    // Unlocking has to come before join, or the two threads wait for each other. After join the
    // flag can be read without a race.
    held.unlock();
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(0x200u, machine().peekNode(0, 3, 0xDC));
}

TEST_F(CorePStateTableVeskTest, FailedMsrWriteStopsTheTable)
{
    CorePStateTableVesk table(system.accessor(), cpu0(), CorePStateTable::Msr, false);
    // Reads still work, so the table gets as far as writing. One failed register makes the whole
    // call false, and D18F3xDC stays as it was.
    machine().addFault(sim::Fault::msr(MSR_C001_0064 + 2, sim::Access::Write));
    const uint32_t before = machine().peekNode(0, 3, 0xDC);
    EXPECT_FALSE(table.writeToMsrs());
    EXPECT_EQ(before, machine().peekNode(0, 3, 0xDC));
}

// A table without P-states refuses, as the other families' tables do: nothing is written,
// PstateMaxVal included.
TEST_F(CorePStateTableVeskTest, EmptyTableRefusesAndKeepsPStateMaxValue)
{
    CorePStateTableVesk table(system.accessor(), cpu0(), CorePStateTable::Msr, false);
    // Freed before clear, which drops the pointers without deleting what they point to.
    for (CorePState* pstate : table.pstates)
        delete pstate;
    table.pstates.clear();
    EXPECT_EQ(4, table.pstateMaxVal());
    machine().clearTrace();
    EXPECT_FALSE(table.writeToMsrs());
    for (const sim::TraceEntry& access : machine().trace())
        EXPECT_FALSE(access.write) << std::hex << access.reg;
    EXPECT_EQ(4, table.pstateMaxVal());
}

} // namespace

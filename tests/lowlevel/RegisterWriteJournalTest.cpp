// The journal of an operation's register writes: what it takes back, in which order, and what it
// names.

#include "lowlevel/RegisterWriteJournal.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/MSR.h"
#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"
#include "tests/support/RegisterSnapshot.h"
#include "tests/support/SimulatedPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr uint32_t C001_0065 = 0xC0010065u;
constexpr uint8_t NODE0 = 0x18;
constexpr uint16_t D18F1x10C = 0x10C;
constexpr uint16_t D18F2x2E0 = 0x2E0;
constexpr uint8_t D18F3xD8 = 0xD8;
constexpr uint32_t DCT_SELECT = 1u;

// Node 0's D18F2x2E0 of one DRAM controller, selected through D18F1x10C, then set to value.
void writeController(PCI& pci, uint32_t controller, uint32_t value)
{
    uint32_t select = 0;
    ASSERT_TRUE(pci.readExt32(0, 0, NODE0, 1, D18F1x10C, select));
    ASSERT_TRUE(pci.writeExt32(0, 0, NODE0, 1, D18F1x10C, (select & ~DCT_SELECT) | controller));
    ASSERT_TRUE(pci.writeExt32(0, 0, NODE0, 2, D18F2x2E0, value));
}

// Both copies of a banked register and its select are written; the undo leaves every register,
// each copy included, as it was, and needs no name.
TEST(RegisterWriteJournal, UndoTakesBackEveryWriteTheLastFirst)
{
    SimulatedPlatform platform("mure");
    PCI& pci = *platform.accessor().pci();
    const RegisterSnapshot before(platform.machine());
    RegisterWriteJournal journal;
    writeController(pci, 0, 0x11111111u);
    writeController(pci, 1, 0x22222222u);
    ASSERT_NE(before.describeDifferencesTo(RegisterSnapshot(platform.machine())), "");
    EXPECT_TRUE(journal.changedAny());
    EXPECT_TRUE(journal.failedWrites().empty());
    EXPECT_EQ(journal.undo(), std::vector<std::string>());
    EXPECT_EQ(before.describeDifferencesTo(RegisterSnapshot(platform.machine())), "");
}

// A failed write is named by register and CPU or node, and not put back; a write that succeeded
// but cannot be put back is named by the undo; nothing is noted once it has been undone.
TEST(RegisterWriteJournal, NamesFailedWritesAndWhatCouldNotBePutBack)
{
    SimulatedPlatform platform("cadi-2node");
    sim::Machine& machine = platform.machine();
    const CPU* second = platform.topology().cpus().at(1);
    MSR& msr = *platform.accessor().msr(second);
    PCI& pci = *platform.accessor().pci();
    const uint64_t pstate = machine.peekMsr(1, C001_0065);
    const uint32_t d8 = machine.peekNode(1, 3, D18F3xD8);
    machine.addFault(sim::Fault::msr(C001_0065, sim::Access::Write, 1));
    machine.addFault(sim::Fault::pci(1, 3, D18F3xD8, sim::Access::Write, sim::Fault::AfterN, 1));
    {
        RegisterWriteJournal journal;
        EXPECT_FALSE(msr.write(C001_0065, uint32_t(pstate >> 32), uint32_t(pstate) ^ 0x200u, 0, 0, false));
        EXPECT_TRUE(pci.write32(0, NODE0 + 1, 3, D18F3xD8, d8 ^ 0x10u));
        EXPECT_FALSE(pci.write32(0, NODE0 + 1, 3, D18F3xD8, d8 ^ 0x20u));
        EXPECT_EQ(journal.failedWrites(),
                  std::vector<std::string>({"MSR C0010065 of CPU " + std::to_string(second->apicId),
                                            "D18F3xD8 of node 1"}));
        EXPECT_EQ(journal.undo(), std::vector<std::string>({"D18F3xD8 of node 1"}));
        machine.clearFaults();
        ASSERT_TRUE(pci.write32(0, NODE0 + 1, 3, D18F3xD8, d8 ^ 0x40u));
        EXPECT_FALSE(journal.changedAny());
        EXPECT_EQ(journal.undo(), std::vector<std::string>());
    }
    EXPECT_EQ(machine.peekMsr(1, C001_0065), pstate);
    EXPECT_EQ(machine.peekNode(1, 3, D18F3xD8), d8 ^ 0x40u);
}
} // namespace

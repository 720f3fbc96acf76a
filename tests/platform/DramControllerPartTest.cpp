/*
 * Checks that one PCI register address reaches two separate copies on the mure machine, chosen by
 * a select bit in another register, and that a cadi machine has no such banking. The tests switch
 * with selectController and then read or write the same address.
 */
#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"

#include <gtest/gtest.h>

namespace {
constexpr int NB_DEVICE = 0x18;
constexpr int WIDTH = 4;

uint32_t readF2x2E0(sim::Machine& machine)
{
    uint32_t value = 0;
    EXPECT_TRUE(machine.readPci(0, NB_DEVICE, 2, 0x2E0, WIDTH, value));
    return value;
}

void selectController(sim::Machine& machine, int controller)
{
    // ASSERT returns only from this helper, so after a failed write the calling test still goes
    // on.
    ASSERT_TRUE(machine.writePci(0, NB_DEVICE, 1, 0x10C, WIDTH, uint32_t(controller)));
}
} // namespace

// D18F2x2E0 reaches controller 0's copy while D18F1x10C[0] is clear, controller 1's while
// it is set; each copy keeps its own writes.
TEST(DramControllerPart, D18F1x10CBit0SelectsTheCopyOfD18F2x2E0)
{
    sim::ScopedMachine machine("mure");
    EXPECT_EQ(readF2x2E0(*machine), 0x06000000u);
    selectController(*machine, 1);
    EXPECT_EQ(readF2x2E0(*machine), 0x46000000u);
    ASSERT_TRUE(machine->writePci(0, NB_DEVICE, 2, 0x2E0, WIDTH, 0x46000001u));
    selectController(*machine, 0);
    EXPECT_EQ(readF2x2E0(*machine), 0x06000000u);
    ASSERT_TRUE(machine->writePci(0, NB_DEVICE, 2, 0x2E0, WIDTH, 0x46000000u));
    EXPECT_EQ(machine->peekNode(0, 2, 0x2E0), 0x46000000u);
    selectController(*machine, 1);
    // Controller 1's value survived both the switch and the write to controller 0's copy.
    EXPECT_EQ(readF2x2E0(*machine), 0x46000001u);
}

TEST(DramControllerPart, OnlyMureBanks)
{
    sim::Profile profile = sim::Profile::preset("cadi");
    // Sets the select bit from the start; the plain register value must still be read.
    profile.setNodePciAll(1, 0x10C, 1);
    profile.setNodePciAll(2, 0x2E0, 0x06000000u);
    sim::ScopedMachine machine(profile);
    EXPECT_EQ(readF2x2E0(*machine), 0x06000000u);
}

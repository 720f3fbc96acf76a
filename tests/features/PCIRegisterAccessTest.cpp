// PCI register descriptors and their reads and writes per function.

#include "features/PCIAccess.h"
#include "features/PCIRegister.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"
#include "tests/support/SimulatedPlatform.h"

#include <gtest/gtest.h>

namespace {

// Checks that a PCIRegister carries an offset and a value, and that PCIAccess moves that value to
// and from the PCI function named by the method called. A register is given its offset by an
// initialiser or setOffset, then passed to a read, which fills in the value, or to a write, which
// sends it. Results are compared with the simulated machine's own registers, and failures must
// come back as false, with a failed read leaving 0. The constant is the PCI device number of node
// 0; further nodes follow upwards from it.
const uint8_t NODE0 = 0x18;

// Gives the registers used here values that differ from each other, so that a read of the wrong
// function or offset shows up. F5x174 is left out on purpose: a later test needs a register that
// the node lacks.
sim::Profile nbProfile(sim::ExtendedRoute route = sim::ExtendedRoute::Cf8)
{
    sim::Profile profile = sim::Profile::preset("vesk");
    profile.route = route;
    profile.setNodePciAll(2, 0x094, 0x0000000A);
    profile.setNodePciAll(2, 0x2E0, 0x06000000);
    profile.setNodePciAll(5, 0x170, 0x00000009);
    profile.setNodePciAll(6, 0x090, 0x80002410);
    return profile;
}

TEST(PCIRegister, InitialisersSetOnlyTheOffset)
{
    // Pointers to member functions let one loop run through the initialisers; each is called on a
    // fresh register by (reg.*c.init)().
    struct Case { PCIRegister& (PCIRegister::*init)(); uint16_t offset; };
    const Case cases[] = {
        {&PCIRegister::initF3xD4, 0xD4}, {&PCIRegister::initF3xDC, 0xDC}, {&PCIRegister::initF3xE8, 0xE8},
        {&PCIRegister::initF6x90, 0x90}, {&PCIRegister::initF6x94, 0x94}, {&PCIRegister::initF6x98, 0x98},
        {&PCIRegister::initF5x170, 0x170}, {&PCIRegister::initF5x174, 0x174},
        {&PCIRegister::initF2x94, 0x94}, {&PCIRegister::initF2x2E0, 0x2E0},
    };
    for (const Case& c : cases) {
        PCIRegister reg;
        // A value set beforehand shows that an initialiser leaves it alone, which writes rely on
        // when the value is filled in first.
        reg.value = 0x12345678;
        (reg.*c.init)();
        EXPECT_EQ(c.offset, reg.offset);
        EXPECT_EQ(0x12345678u, reg.value);
    }
    PCIRegister reg;
    // setOffset returns the register itself, so it can be chained or passed straight to a read:
    // 160 + 4 * 3 = 16C.
    EXPECT_EQ(0x16Cu, reg.setOffset(0x160 + 4 * 3).offset);
}

TEST(PCIAccess, ReadsEachFunctionLegacyBelow100hAndExtendedAbove)
{
    SimulatedPlatform platform(nbProfile());
    PCIAccess access(platform.accessor().pci());
    PCIRegister reg;
    ASSERT_TRUE(access.readF3(0, NODE0, reg.initF3xDC()));
    EXPECT_EQ(0x400u, reg.value);
    ASSERT_TRUE(access.readF6(0, NODE0, reg.initF6x90()));
    EXPECT_EQ(0x80002410u, reg.value);
    ASSERT_TRUE(access.readF2(0, NODE0, reg.initF2x94()));
    EXPECT_EQ(0xAu, reg.value);
    ASSERT_TRUE(access.readF2(0, NODE0, reg.initF2x2E0()));
    EXPECT_EQ(0x06000000u, reg.value);
    ASSERT_TRUE(access.readF5(0, NODE0, reg.initF5x170()));
    EXPECT_EQ(9u, reg.value);
    // This value comes from the preset, so it is compared with what the machine holds instead of a
    // literal.
    ASSERT_TRUE(access.readF4(0, NODE0, reg.setOffset(0x15C)));
    EXPECT_EQ(platform.machine().peekNode(0, 4, 0x15C), reg.value);
}

TEST(PCIAccess, ExtendedOffsetsNeedAnExtendedRoute)
{
    // Legacy configuration access covers offsets 00 to FF. Without an extended route F3xDC can
    // still be read, but F5x170 cannot.
    SimulatedPlatform platform(nbProfile(sim::ExtendedRoute::None), SimulatedPlatform::DriverPCIOnly);
    PCIAccess access(platform.accessor().pci());
    PCIRegister reg;
    EXPECT_TRUE(access.readF3(0, NODE0, reg.initF3xDC()));
    // All bits are set first, so that the 0 expected below can only come from the failed read.
    reg.value = 0xFFFFFFFF;
    EXPECT_FALSE(access.readF5(0, NODE0, reg.initF5x170()));
    EXPECT_EQ(0u, reg.value);
}

TEST(PCIAccess, WritesRoundTripPerFunction)
{
    SimulatedPlatform platform(nbProfile());
    sim::Machine& machine = platform.machine();
    PCIAccess access(platform.accessor().pci());
    PCIRegister reg;
    // The write sends both offset and value from the register, so each step sets the two together.
    // The peek afterwards checks the result without going through PCIAccess.
    reg.initF6x90().value = 0x80003410;
    ASSERT_TRUE(access.writeF6(0, NODE0, reg));
    EXPECT_EQ(0x80003410u, machine.peekNode(0, 6, 0x90));
    reg.initF5x170().value = 0x4009;
    ASSERT_TRUE(access.writeF5(0, NODE0, reg));
    EXPECT_EQ(0x4009u, machine.peekNode(0, 5, 0x170));
    reg.initF3xDC().value = 0x500;
    ASSERT_TRUE(access.writeF3(0, NODE0, reg));
    EXPECT_EQ(0x500u, machine.peekNode(0, 3, 0xDC));
    reg.initF2x2E0().value = 0x46000000;
    ASSERT_TRUE(access.writeF2(0, NODE0, reg));
    EXPECT_EQ(0x46000000u, machine.peekNode(0, 2, 0x2E0));
    reg.setOffset(0x15C).value = 0x7;
    ASSERT_TRUE(access.writeF4(0, NODE0, reg));
    EXPECT_EQ(0x7u, machine.peekNode(0, 4, 0x15C));
}

TEST(PCIAccess, AFailedReadLeavesZeroAndFailuresAreReported)
{
    SimulatedPlatform platform(nbProfile());
    sim::Machine& machine = platform.machine();
    // Access::Any makes reads and writes of F6x90 fail alike, so one fault serves both checks.
    machine.addFault(sim::Fault::pci(0, 6, 0x90, sim::Access::Any));
    PCIAccess access(platform.accessor().pci());
    PCIRegister reg;
    reg.initF6x90().value = 0xDEADBEEF;
    EXPECT_FALSE(access.readF6(0, NODE0, reg));
    EXPECT_EQ(0u, reg.value);
    reg.value = 1;
    EXPECT_FALSE(access.writeF6(0, NODE0, reg));
    // A register the node lacks fails as well.
    EXPECT_FALSE(access.readF5(0, NODE0, reg.initF5x174()));

    // With no PCI interface at all, access must fail in the same way as a faulty register: false,
    // and 0 after a read.
    PCIAccess none(nullptr);
    reg.value = 5;
    EXPECT_FALSE(none.readF3(0, NODE0, reg.initF3xDC()));
    EXPECT_EQ(0u, reg.value);
    EXPECT_FALSE(none.writeF3(0, NODE0, reg));
}

} // namespace

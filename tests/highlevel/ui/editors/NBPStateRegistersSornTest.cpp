// The Sorn NB page's register updates: one read-modify-write of node 0's register under the
// node's register lock, nothing written after a failed read.

#include "highlevel/ui/editors/NBPStateRegistersSorn.h"

#include "platform/sim/Machine.h"
#include "tests/support/NodeLockLogProbe.h"
#include "tests/support/SimulatedPlatform.h"

#include <gtest/gtest.h>

namespace {

// Runs the same update three times, each on a fresh simulated machine with at most one injected
// PCI fault, and compares the return value, the callback's run and the register's final content.
TEST(NBPStateRegistersSorn, UpdatesUnderTheNodeLockAndOnlyWhatItRead)
{
    struct Case
    {
        const char* name;
        // Any stands for no fault here: the loop adds a fault only for Read and Write.
        sim::Access fault;
        bool changed, written;
    };
    const Case cases[] = {
        {"no fault", sim::Access::Any, true, true},
        {"read fails", sim::Access::Read, false, false},
        {"write fails", sim::Access::Write, true, false},
    };
    // Bit 30 is clear in this value, so setting it gives 0xC0001234 and a missed write shows up.
    const uint32_t before = 0x80001234;
    const uint32_t after = before | (1u << 30); // NbPsCtrlDis
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedPlatform platform("sorn");
        platform.machine().pokeNode(0, 6, 0x90, before);
        if (c.fault != sim::Access::Any)
            platform.machine().addFault(sim::Fault::pci(0, 6, 0x90, c.fault));
        NBPStateRegistersSorn registers(&platform.accessor());
        PCIRegister reg;
        bool changed = false;
        bool lockHeld = false;
        const bool result = registers.update(reg.initF6x90(), [&](uint32_t value) {
            changed = true;
            lockHeld = NodeLockLogProbe::nodeLockHeld();
            EXPECT_EQ(value, before);
            return after;
        });
        EXPECT_EQ(result, c.written);
        EXPECT_EQ(changed, c.changed);
        // The flag is set only inside the callback, so it stays false when a failed read keeps the
        // callback from running.
        EXPECT_EQ(lockHeld, c.changed);
        EXPECT_EQ(platform.machine().peekNode(0, 6, 0x90), c.written ? after : before);
    }
}

} // namespace

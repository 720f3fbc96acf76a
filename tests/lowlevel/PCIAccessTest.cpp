// Driver-backed PCI configuration access and the device scan.

#include "tests/lowlevel/AccessorTestMachine.h"

#include "lowlevel/PCI_win.h"
#include "lowlevel/PciDeviceScanner.h"
#include "lowlevel/ToolsInterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <tuple>

using namespace accessortest;

namespace {

const uint8_t NODE0 = 0x18;

// The machine is declared before pci, because PCI_win opens the driver in its constructor and
// throws when it is not there.
class PCIAccess : public ::testing::Test
{
protected:
    PCIAccess() : machine(profile()) {}

    sim::ScopedMachine machine;
    PCI_win pci;
};

TEST_F(PCIAccess, legacyReadsAndWritesOfEveryWidth)
{
    uint32_t dword = 0;
    ASSERT_TRUE(pci.read32(0, NODE0, 3, 0xDC, dword));
    EXPECT_EQ(0x400u, dword);
    ASSERT_TRUE(pci.read(0, NODE0, 3, 0xDC, dword));
    EXPECT_EQ(0x400u, dword);
    uint16_t word = 0;
    // Upper half of the dword at 00h, 12001022h: the device ID.
    ASSERT_TRUE(pci.read16(0, NODE0, 0, 0x02, word));
    EXPECT_EQ(0x1200u, word);
    uint8_t byte = 0;
    ASSERT_TRUE(pci.read8(0, NODE0, 0, 0x0E, byte));
    EXPECT_EQ(0x80u, byte);

    ASSERT_TRUE(pci.write32(0, NODE0, 3, 0xDC, 0x00000500));
    EXPECT_EQ(0x500u, machine->peekNode(0, 3, 0xDC));
    ASSERT_TRUE(pci.write(0, NODE0, 3, 0xDC, 0x00000600));
    EXPECT_EQ(0x600u, machine->peekNode(0, 3, 0xDC));
    // DEh is the upper half of the dword at DCh, so 00000600h becomes 12340600h; the byte write to
    // DDh then changes only bits 15:8.
    ASSERT_TRUE(pci.write16(0, NODE0, 3, 0xDE, 0x1234));
    EXPECT_EQ(0x12340600u, machine->peekNode(0, 3, 0xDC));
    ASSERT_TRUE(pci.write8(0, NODE0, 3, 0xDD, 0x07));
    EXPECT_EQ(0x12340700u, machine->peekNode(0, 3, 0xDC));
}

TEST_F(PCIAccess, extendedReadsAndWritesReachRegistersAbove100h)
{
    uint32_t dword = 0;
    ASSERT_TRUE(pci.readExt32(0, 0, NODE0, 4, 0x15C, dword));
    EXPECT_EQ(4u, dword);
    ASSERT_TRUE(pci.writeExt32(0, 0, NODE0, 4, 0x15C, 0x80000004));
    EXPECT_EQ(0x80000004u, machine->peekNode(0, 4, 0x15C));
    uint16_t word = 0;
    // Upper half of the 80000004h just written. The narrower writes below must leave it alone,
    // ending in 80000006h.
    ASSERT_TRUE(pci.readExt16(0, 0, NODE0, 4, 0x15E, word));
    EXPECT_EQ(0x8000u, word);
    ASSERT_TRUE(pci.writeExt8(0, 0, NODE0, 4, 0x15C, 0x05));
    uint8_t byte = 0;
    ASSERT_TRUE(pci.readExt8(0, 0, NODE0, 4, 0x15C, byte));
    EXPECT_EQ(5u, byte);
    ASSERT_TRUE(pci.writeExt16(0, 0, NODE0, 4, 0x15C, 0x0006));
    EXPECT_EQ(0x80000006u, machine->peekNode(0, 4, 0x15C));

    const auto sent = requestsOf(*machine, ToolsInterface::IOCTL_WRITE_PCI_EXT);
    ASSERT_FALSE(sent.empty());
    // The offset travels in a 16-bit field at byte 6, so 15Ch arrives whole.
    EXPECT_EQ(0x15Cu, fieldOf<uint16_t>(sent[0].in, 6));
}

// A register offset the legacy form cannot carry must fail, never wrap to offset & FFh.
TEST_F(PCIAccess, legacyRegisterAbove0FFhFailsInsteadOfWrapping)
{
    uint32_t dword = 0x77;
    EXPECT_FALSE(pci.read(0, NODE0, 4, 0x15C, dword));
    EXPECT_EQ(0x77u, dword);
    // Wrapped, 1DCh would be DCh and the write would clear it; the 400h below shows it did not.
    EXPECT_FALSE(pci.write(0, NODE0, 3, 0x1DC, 0));
    EXPECT_EQ(0x400u, machine->peekNode(0, 3, 0xDC));
}

TEST_F(PCIAccess, failedReadsLeaveTheValueUnchanged)
{
    struct Case { const char* what; std::function<void()> setUp; uint16_t reg; bool legacyFails, extendedFails; };
    // Legacy and extended reads use separate requests, so a fault on one request leaves the other
    // form working, while a fault on the register itself breaks both.
    const std::vector<Case> cases = {
        {"register the node lacks", [] {}, 0xF0, true, true},
        {"read fault", [&] { machine->addFault(sim::Fault::pci(0, 3, 0xDC, sim::Access::Read)); }, 0xDC, true, true},
        {"legacy request fault", [&] { machine->addFault(sim::Fault::ioctl(ToolsInterface::IOCTL_READ_PCI)); }, 0xDC, true, false},
        {"extended request fault", [&] { machine->addFault(sim::Fault::ioctl(ToolsInterface::IOCTL_READ_PCI_EXT)); }, 0xDC, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        machine->clearFaults();
        c.setUp();
        uint32_t legacy = 0x5A5A5A5A;
        uint32_t extended = 0x5A5A5A5A;
        uint16_t word = 0x5A5A;
        EXPECT_EQ(!c.legacyFails, pci.read32(0, NODE0, 3, uint8_t(c.reg), legacy));
        EXPECT_EQ(!c.legacyFails, pci.read16(0, NODE0, 3, uint8_t(c.reg), word));
        EXPECT_EQ(!c.extendedFails, pci.readExt32(0, 0, NODE0, 3, c.reg, extended));
        EXPECT_EQ(c.legacyFails ? 0x5A5A5A5Au : 0x400u, legacy);
        // 400h fits in 16 bits, so the word read expects the same value as the dword reads.
        EXPECT_EQ(c.legacyFails ? 0x5A5Au : 0x400u, word);
        EXPECT_EQ(c.extendedFails ? 0x5A5A5A5Au : 0x400u, extended);
    }
}

TEST_F(PCIAccess, probeAnswersForPresentFunctionsOnly)
{
    EXPECT_TRUE(pci.probe(0, NODE0, 3));
    EXPECT_TRUE(pci.probeExt(0, 0, NODE0, 5));
    // The function is still there, but a request that fails counts as absent.
    machine->addFault(sim::Fault::ioctl(ToolsInterface::IOCTL_READ_PCI));
    EXPECT_FALSE(pci.probe(0, NODE0, 3));
}

TEST(PciBusRange, followsTheMmioConfigurationBase)
{
    struct Case { uint64_t msr; unsigned int highestBus; };
    // With bit 0 set, bits 5:2 hold n for 2^n buses: 3 gives buses 0 to 7. 9 would give 512 and is
    // capped at bus 255. With bit 0 clear the field is ignored and the answer is 255.
    const std::vector<Case> cases = {
        {0x0, 255},                        // disabled
        {0xE0000000ull | (3 << 2), 255},   // BusRange set but Enable clear
        {0xE0000000ull | (3 << 2) | 1, 7},
        {0xE0000000ull | (0 << 2) | 1, 0},
        {0xE0000000ull | (8 << 2) | 1, 255},
        {0xE0000000ull | (9 << 2) | 1, 255}, // beyond 256 buses: the whole range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msr);
        EXPECT_EQ(c.highestBus, PciDeviceScanner::highestBusOf(c.msr));
    }
}

TEST(PciDeviceScan, findsExactlyTheFunctionsTheMachineHas)
{
    sim::ScopedMachine machine(profile());
    PCI_win pci;
    PciDeviceScanner scanner(&pci);
    EXPECT_EQ(HIGHEST_BUS, scanner.highestBus());

    std::set<std::tuple<int, int, int, uint32_t>> found;
    uint32_t previous = 0;
    // Entries are keyed by device ID << 16 | vendor ID and come in rising order; equal neighbours
    // pass, as two functions may share one ID.
    for (const auto& entry : scanner.devices()) {
        EXPECT_LE(previous, entry.first);
        previous = entry.first;
        const PciDeviceRecord& r = entry.second;
        EXPECT_EQ(entry.first, (uint32_t(r.deviceId) << 16) | r.vendorId);
        found.insert(std::make_tuple(r.bus, r.device, r.function, entry.first));
    }
    // Device 5 on bus 3 has functions 0 and 2 but no 1, so the scan must not stop at a gap.
    const std::set<std::tuple<int, int, int, uint32_t>> expected = {
        {0, 0, 0, 0x96001022}, // single function
        {3, 5, 0, 0x43851002}, {3, 5, 2, 0x43861002}, // multi-function
        {0, 0x18, 0, 0x12001022}, {0, 0x18, 1, 0x12011022}, {0, 0x18, 2, 0x12021022},
        {0, 0x18, 3, 0x12031022}, {0, 0x18, 4, 0x12041022}, {0, 0x18, 5, 0x12051022},
    };
    EXPECT_EQ(expected, found);
    // A set drops duplicates, so the sizes are compared too: a function found twice would show
    // here.
    EXPECT_EQ(expected.size(), scanner.devices().size());
}

TEST(PciDeviceScan, singleFunctionDeviceHidesItsOtherFunctions)
{
    sim::Profile p = profile();
    // Puts a function 1 beside the single-function device 0 on bus 0. Its absence from the result
    // shows that function 0's header type decides whether the higher functions are listed, even
    // when one of them exists.
    sim::PciFunctionProfile stray;
    stray.bus = 0;
    stray.device = 0;
    stray.function = 1;
    stray.dwords[0] = 0x96011022;
    p.pciDevices.push_back(stray);
    sim::ScopedMachine machine(p);
    PCI_win pci;
    PciDeviceScanner scanner(&pci);
    EXPECT_EQ(0u, scanner.devices().count(0x96011022));
    EXPECT_EQ(1u, scanner.devices().count(0x96001022));
}

} // namespace

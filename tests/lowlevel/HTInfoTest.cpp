/*
 * Checks how HTInfo works out the highest link frequency of a processor node from HyperTransport
 * capability registers. Most tests fill a FakePCI with register dwords and then build an HT, which
 * chains scanner, device list, control and info over it. The device list holds the links found by
 * walking each capability list, while frequencies are read when maxLinkFrequency is called, so a
 * fault planted in between reaches only that second step. The last test runs the same chain
 * through PCI_win on a simulated machine.
 */
#include "lowlevel/HTControl.h"
#include "lowlevel/HTDeviceList.h"
#include "lowlevel/HTInfo.h"
#include "lowlevel/PCI.h"
#include "lowlevel/PCI_win.h"
#include "lowlevel/PciDeviceScanner.h"
#include "platform/sim/Machine.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

namespace {

// Configuration space of a few functions; absent functions read all ones, as a bus answers.
class FakePCI : public PCI
{
public:
    typedef std::tuple<int, int, int> Function;

    void set(int bus, int device, int function, uint8_t reg, uint32_t value)
    {
        // Registers are kept as whole dwords, so 80h to 83h share one entry. The first set for a
        // function also makes it present.
        m_regs[Function(bus, device, function)][reg & 0xFC] = value;
    }
    void failRead(int bus, int device, int function, uint8_t reg)
    {
        m_failing.insert(std::make_tuple(bus, device, function, reg & 0xFC));
    }

    bool read(unsigned b, unsigned d, unsigned f, unsigned r, uint32_t& v) override
    {
        return read32(uint8_t(b), uint8_t(d), uint8_t(f), uint8_t(r), v);
    }
    bool write(unsigned, unsigned, unsigned, unsigned, uint32_t) override { return false; }
    bool read8(uint8_t b, uint8_t d, uint8_t f, uint8_t r, uint8_t& v) override
    {
        uint32_t dword = 0;
        if (!read32(b, d, f, r & 0xFC, dword))
            return false;
        // Shifts the wanted byte down: for 81h the dword at 80h is read and moved by 8 bits, which
        // yields a capability's next pointer.
        v = uint8_t(dword >> (8 * (r & 3)));
        return true;
    }
    bool write8(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) override { return false; }
    bool read16(uint8_t, uint8_t, uint8_t, uint8_t, uint16_t&) override { return false; }
    bool write16(uint8_t, uint8_t, uint8_t, uint8_t, uint16_t) override { return false; }
    bool read32(uint8_t b, uint8_t d, uint8_t f, uint8_t r, uint32_t& v) override
    {
        // Planted failures are checked first and leave v untouched, so they win over stored values
        // and over absent functions.
        if (m_failing.count(std::make_tuple(int(b), int(d), int(f), int(r & 0xFC))))
            return false;
        auto function = m_regs.find(Function(b, d, f));
        if (function == m_regs.end()) {
            v = 0xFFFFFFFFu;
            return true;
        }
        // A register never set reads 0 in a present function, so a link control register left out
        // means no end-of-chain bit.
        auto reg = function->second.find(r & 0xFC);
        v = reg == function->second.end() ? 0 : reg->second;
        return true;
    }
    bool write32(uint8_t, uint8_t, uint8_t, uint8_t, uint32_t) override { return false; }
    bool readExt8(uint8_t, uint8_t, uint8_t, uint8_t, uint16_t, uint8_t&) override { return false; }
    bool writeExt8(uint8_t, uint8_t, uint8_t, uint8_t, uint16_t, uint8_t) override { return false; }
    bool readExt16(uint8_t, uint8_t, uint8_t, uint8_t, uint16_t, uint16_t&) override { return false; }
    bool writeExt16(uint8_t, uint8_t, uint8_t, uint8_t, uint16_t, uint16_t) override { return false; }
    bool readExt32(uint8_t, uint8_t, uint8_t, uint8_t, uint16_t, uint32_t&) override { return false; }
    bool writeExt32(uint8_t, uint8_t, uint8_t, uint8_t, uint16_t, uint32_t) override { return false; }
    bool probe(uint8_t, uint8_t, uint8_t) override { return false; }
    bool probeExt(uint8_t, uint8_t, uint8_t, uint8_t) override { return false; }

private:
    std::map<Function, std::map<uint8_t, uint32_t>> m_regs;
    std::set<std::tuple<int, int, int, int>> m_failing;
};

// Capability type in the top bits of the header: a slave has two links, a host one. SLAVE is 0, so
// it adds nothing to the header.
constexpr uint32_t SLAVE = 0u << 29;
constexpr uint32_t HOST = 1u << 29;
// Tested in a link's control register; a link with this bit set is left out of the device's links.
constexpr uint32_t END_OF_CHAIN = 1u << 6;

// A function with identification and a capability list: each capability is (offset, header).
void addFunction(FakePCI& pci, int bus, int device, uint8_t firstCapability)
{
    pci.set(bus, device, 0, 0x00, 0x11001022u);
    pci.set(bus, device, 0, 0x34, firstCapability);
}

// A HyperTransport capability at `at`, next pointer `next`.
void addHT(FakePCI& pci, int bus, int device, uint8_t at, uint32_t type, uint8_t next)
{
    // Capability ID 08h goes in bits 7:0 and the next pointer in bits 15:8: HOST with next A0h
    // gives 2000A008h. A next pointer of 0 ends the list.
    pci.set(bus, device, 0, at, type | (uint32_t(next) << 8) | 0x08);
}

// Frequency register value with `code` in [11:8].
uint32_t frequency(uint32_t code)
{
    return code << 8;
}

// Members are initialised in declaration order, so the scanner must stand before the list that
// takes its address, and info after both of its sources.
struct HT
{
    explicit HT(FakePCI& pci) : scanner(&pci), devices(&pci, &scanner), control(&pci),
                                info(&devices, &control) {}
    PciDeviceScanner scanner;
    HTDeviceList devices;
    HTControl control;
    HTInfo info;
};

}  // namespace

class HTInfoTest : public ::testing::Test
{
protected:
    // The scanner asks the processor for the bus range: a plain machine, no range set.
    sim::ScopedMachine machine{QString("vesk")};
    FakePCI pci;
};

// In a slave capability link 0 has its frequency at +0Ch and link 1 at +10h; the larger wins. Node
// 0 is device 18h; node 1 would be 19h, which is absent here and answers 0.
TEST_F(HTInfoTest, HighestFrequencyOfBothSlaveLinks)
{
    addFunction(pci, 0, 0x18, 0x80);
    addHT(pci, 0, 0x18, 0x80, SLAVE, 0);
    pci.set(0, 0x18, 0, 0x80 + 0x0C, frequency(0x0B));  // link 0: 2000 MHz
    pci.set(0, 0x18, 0, 0x80 + 0x10, frequency(0x09));  // link 1: 1600 MHz
    HT ht(pci);
    ASSERT_EQ(1u, ht.devices.devices().size());
    EXPECT_EQ(2u, ht.devices.devices()[0]->links.size());
    EXPECT_EQ(2000u, ht.info.maxLinkFrequency(0));
    EXPECT_EQ(0u, ht.info.maxLinkFrequency(1));
}

TEST_F(HTInfoTest, FrequencyTableWithExtensionBit)
{
    struct Case {
        uint32_t code;
        uint32_t extension;
        uint32_t mhz;
    };
    // The extension bit acts as bit 4 of the code: 02h with it is 12h, 3000 MHz, while 10h and 1Ah
    // have no frequency.
    const Case cases[] = {{0x00, 0, 200},  {0x06, 0, 1000}, {0x0E, 0, 2600},
                          {0x0F, 0, HTInfo::NO_FREQUENCY},  {0x02, 1, 3000},
                          {0x01, 1, 2800}, {0x00, 1, HTInfo::NO_FREQUENCY},
                          {0x0A, 1, HTInfo::NO_FREQUENCY}};
    for (const Case& c : cases) {
        FakePCI local;
        addFunction(local, 0, 0x19, 0x40);
        addHT(local, 0, 0x19, 0x40, HOST, 0);
        local.set(0, 0x19, 0, 0x40 + 0x08, frequency(c.code));
        local.set(0, 0x19, 0, 0x40 + 0x1C, c.extension);
        HT ht(local);
        EXPECT_EQ(c.mhz, ht.info.maxLinkFrequency(1)) << c.code << "/" << c.extension;
    }
}

// NO_FREQUENCY is all ones, so as a maximum it beats link 0's 2600 MHz: one link without a
// frequency decides the node's answer.
TEST_F(HTInfoTest, LinkCodeWithoutFrequencyOutranksEveryOther)
{
    addFunction(pci, 0, 0x18, 0x80);
    addHT(pci, 0, 0x18, 0x80, SLAVE, 0);
    pci.set(0, 0x18, 0, 0x80 + 0x0C, frequency(0x0E));  // 2600 MHz
    pci.set(0, 0x18, 0, 0x80 + 0x10, frequency(0x0A));  // with the extension bit: none
    pci.set(0, 0x18, 0, 0x80 + 0x1C, 1);
    HT ht(pci);
    EXPECT_EQ(0xFFFFFFFFu, ht.info.maxLinkFrequency(0));
}

TEST_F(HTInfoTest, OnlyActiveLinksOfProcessorDevicesCount)
{
    // Node 0: a host capability (one link) and a slave capability whose second link ends the
    // chain. A device below 18h with a fast link belongs to no node.
    addFunction(pci, 0, 0x18, 0x80);
    addHT(pci, 0, 0x18, 0x80, HOST, 0xA0);
    pci.set(0, 0x18, 0, 0x80 + 0x08, frequency(0x05));       // 800 MHz
    addHT(pci, 0, 0x18, 0xA0, SLAVE, 0);
    pci.set(0, 0x18, 0, 0xA0 + 0x0C, frequency(0x06));       // 1000 MHz
    // Link 1 is dropped here, so its code 0Ch at +10h cannot lift the result.
    pci.set(0, 0x18, 0, 0xA0 + 0x08, END_OF_CHAIN);          // link 1 control
    pci.set(0, 0x18, 0, 0xA0 + 0x10, frequency(0x0C));       // never asked
    addFunction(pci, 0, 0x02, 0x40);
    addHT(pci, 0, 0x02, 0x40, HOST, 0);
    pci.set(0, 0x02, 0, 0x40 + 0x08, frequency(0x0D));
    HT ht(pci);

    ASSERT_EQ(2u, ht.devices.devices().size());
    const HTDevice* node0 = nullptr;
    // Searches for the node, so the test does not rely on the order of the list.
    for (const auto& device : ht.devices.devices()) {
        if (device->isProcessor())
            node0 = device.get();
    }
    ASSERT_NE(nullptr, node0);
    ASSERT_EQ(2u, node0->links.size());
    EXPECT_FALSE(node0->links[0].slave);
    EXPECT_TRUE(node0->links[1].slave);
    EXPECT_EQ(1000u, ht.info.maxLinkFrequency(0));
    EXPECT_EQ(0u, ht.info.maxLinkFrequency(-1));
}

// The list runs 80h, 90h and back to 80h. Without a stop at an offset already seen, the walk would
// repeat and count the link again.
TEST_F(HTInfoTest, CapabilityCycleEndsTheWalk)
{
    addFunction(pci, 0, 0x18, 0x80);
    addHT(pci, 0, 0x18, 0x80, HOST, 0x90);
    pci.set(0, 0x18, 0, 0x90, 0x00008001u);  // power management capability pointing back
    pci.set(0, 0x18, 0, 0x80 + 0x08, frequency(0x06));
    HT ht(pci);
    ASSERT_EQ(1u, ht.devices.devices().size());
    EXPECT_EQ(1u, ht.devices.devices()[0]->links.size());
    EXPECT_EQ(1000u, ht.info.maxLinkFrequency(0));
}

TEST_F(HTInfoTest, UnreadableLinkRegistersDoNotCount)
{
    addFunction(pci, 0, 0x18, 0x80);
    addHT(pci, 0, 0x18, 0x80, SLAVE, 0);
    pci.set(0, 0x18, 0, 0x80 + 0x0C, frequency(0x06));
    pci.set(0, 0x18, 0, 0x80 + 0x10, frequency(0x0B));
    HT ht(pci);
    // Reads the links before the faults are planted, so that only the frequency reads fail.
    ASSERT_EQ(2u, ht.devices.devices()[0]->links.size());
    pci.failRead(0, 0x18, 0, 0x80 + 0x10);
    // The lost link 1 was the faster, at 2000 MHz; link 0 now decides. Code 0 means 200 MHz, so a
    // failed read must be skipped.
    EXPECT_EQ(1000u, ht.info.maxLinkFrequency(0));  // not 200 MHz from a zero value
    pci.failRead(0, 0x18, 0, 0x80 + 0x0C);
    EXPECT_EQ(0u, ht.info.maxLinkFrequency(0));
}

TEST(HTInfoOnMachine, NorthbridgeLinkThroughTheDriver)
{
    // Node 0, function 0: one slave capability at 80h, link 0 active at code 06h (1000 MHz),
    // link 1 at the end of the chain. C001_0058 limits the scan to bus 0.
    sim::Profile profile = sim::Profile::preset("vesk");
    // Bit 0 enables the range and bits 5:2 hold 0, which means 2^0 = 1 bus.
    profile.setMsr(0xC0010058u, 0xE0000001ull);
    profile.setNodePciAll(0, 0x34, 0x80);
    profile.setNodePciAll(0, 0x80, 0x00000008u);
    profile.setNodePciAll(0, 0x84, 0x00000000u);
    profile.setNodePciAll(0, 0x88, END_OF_CHAIN);
    // Link 1 holds the faster code, 0Bh for 2000 MHz, so a result of 1000 shows that its
    // end-of-chain bit at 88h was honoured.
    profile.setNodePciAll(0, 0x8C, frequency(0x06));
    profile.setNodePciAll(0, 0x90, frequency(0x0B));
    profile.setNodePciAll(0, 0x9C, 0);
    sim::ScopedMachine machine(profile);
    PCI_win pci;
    HTDeviceList devices(&pci);
    HTControl control(&pci);
    HTInfo info(&devices, &control);

    ASSERT_EQ(1u, devices.devices().size());
    EXPECT_EQ(0x18, devices.devices()[0]->device);
    EXPECT_EQ(1u, devices.devices()[0]->links.size());
    EXPECT_EQ(1000u, info.maxLinkFrequency(0));
    EXPECT_EQ(0u, info.maxLinkFrequency(1));
}

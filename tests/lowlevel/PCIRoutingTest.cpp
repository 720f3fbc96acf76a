/*
 * Exercises how PCI_gen chooses a way into PCI configuration space and whether reads and writes
 * through it land on the right northbridge register. A test describes a machine by its extended
 * route, brings it up in a Platform and builds PCI_gen from the platform's accessors. Passing the
 * PCI_win object or nullptr decides whether legacy accesses go to the driver or to the processor
 * route. Results are compared with peekNode, which asks the simulated machine directly instead of
 * going through PCI_gen. Changes to the machine's MSRs are made before PCI_gen is constructed, so
 * that its choice of route can take them into account.
 */
#include "lowlevel/CPUTopologyXVR.h"
#include "lowlevel/PCIExtHelper.h"
#include "lowlevel/PCI_gen.h"
#include "lowlevel/PCI_win.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Device number of node 0 on bus 0. PCI_gen is addressed with this number, while peekNode and the
// faults take the node index 0 for the same registers.
constexpr uint8_t NODE0 = 0x18;
constexpr uint16_t D18F4x15C = 0x15C;
constexpr uint16_t D18F4x1F0 = 0x1F0;  // a plain extended register of the test machines
constexpr uint8_t D18F3xDC = 0xDC;
constexpr uint64_t MMIO_BASE = 0xE0000000u;
constexpr uint32_t MSR_C001_0058 = 0xC0010058u;

enum class Route { Cf8, Mmio, Mcfg, None };

// Starts from the "vesk" preset and gives D18F4x1F0 the same known value on the nodes, so a test
// can tell a refused write (still 12345678h) from one that went through.
sim::Profile routeProfile(Route route)
{
    sim::Profile p = sim::Profile::preset("vesk");
    p.model = "plain";
    p.setNodePciAll(4, D18F4x1F0, 0x12345678u);
    p.route = route == Route::Cf8 ? sim::ExtendedRoute::Cf8
        : route == Route::Mmio    ? sim::ExtendedRoute::Mmio
        : route == Route::Mcfg    ? sim::ExtendedRoute::Mcfg
                                  : sim::ExtendedRoute::None;
    // A base is set for the two memory-mapped routes alone; the other two keep whatever the preset
    // has.
    if (route == Route::Mmio || route == Route::Mcfg)
        p.mmioBase = MMIO_BASE;
    return p;
}

// The start-up objects of the program over a simulated machine: topology, driver-backed
// PCI accessor and a system accessor with every per-CPU accessor.
struct Platform
{
    explicit Platform(const sim::Profile& profile)
        : machine(profile), topology(new CPUTopologyXVR), os(new PCI_win),
          accessor(new SystemAccessor(topology.get(), os.get()))
    {
        accessor->createMemoryAccessors();
        accessor->createCPUIDAccessors();
        accessor->createIOAccessors();
        accessor->createMSRAccessors();
        accessor->createMMIOAccessors();
    }

    // Declaration order matters: the machine is started before the other objects are built and
    // goes away after them. The accessor comes last because it is constructed from raw pointers to
    // topology and os, so it is destroyed before either.
    sim::ScopedMachine machine;
    std::unique_ptr<CPUTopologyXVR> topology;
    std::unique_ptr<PCI_win> os;
    std::unique_ptr<SystemAccessor> accessor;
};

}  // namespace

TEST(PCIRouting, AddressEncodings)
{
    // Enable bit 80000000h, register bits 11:8 (1) moved up to bits 27:24 as 01000000h, device 18h
    // << 11 = C000h, function 4 << 8 = 400h and the low register byte E0h add up to 8100C4E0h.
    EXPECT_EQ(0x8100C4E0u, PCIExtHelper::cf8Address(0, NODE0, 4, 0x1E0));
    // Here the register stays in one piece below the function: C0000h + 4000h + 1E0h = C41E0h.
    EXPECT_EQ((0x18ull << 15) | (4ull << 12) | 0x1E0u, PCIExtHelper::mmioOffset(0, NODE0, 4, 0x1E0));
    // The largest bus, device and function fill their fields without spilling into a neighbour,
    // giving 80FFFFFCh. Register FFh becomes FCh because the address selects a whole dword and the
    // two low bits are dropped.
    EXPECT_EQ(0x80FF0000u | (31u << 11) | (7u << 8) | 0xFCu,
              PCIExtHelper::cf8Address(0xFF, 31, 7, 0xFF));
}

TEST(PCIRouting, RouteChosenForEachKindOfMachine)
{
    struct Case {
        const char* what;
        Route route;
        bool extended;
        // The row without a route expects MemoryMapped as well, so this type says nothing about
        // whether extended access exists; hasExtendedAccess answers that.
        int extendedType;
    };
    const Case cases[] = {
        {"CF8h route", Route::Cf8, true, PCI_gen::IoPorts},
        {"C001_0058 range", Route::Mmio, true, PCI_gen::MemoryMapped},
        {"MCFG range", Route::Mcfg, true, PCI_gen::MemoryMapped},
        {"no route", Route::None, false, PCI_gen::MemoryMapped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Platform platform(routeProfile(c.route));
        PCI_gen pci(platform.accessor.get(), platform.os.get());
        EXPECT_EQ(c.extended, pci.hasExtendedAccess());
        EXPECT_EQ(c.extendedType, pci.extendedAccessType());
        EXPECT_FALSE(pci.processorRoute());  // the driver reaches the northbridge itself
        EXPECT_EQ(PCI_gen::OsAccessor, pci.standardAccessType());

        uint32_t value = 0;
        EXPECT_TRUE(pci.read32(0, NODE0, 3, D18F3xDC, value));
        EXPECT_EQ(platform.machine->peekNode(0, 3, D18F3xDC), value);

        value = 0;
        // Without a route the read has to report failure rather than hand back a value from
        // somewhere else.
        EXPECT_EQ(c.extended, pci.readExt32(0, 0, NODE0, 4, D18F4x15C, value));
        if (c.extended) {
            EXPECT_EQ(platform.machine->peekNode(0, 4, D18F4x15C), value);
            EXPECT_TRUE(pci.writeExt32(0, 0, NODE0, 4, D18F4x1F0, 0xCAFEF00Du));
            EXPECT_EQ(0xCAFEF00Du, platform.machine->peekNode(0, 4, D18F4x1F0));
            // Offset 2 selects the upper half of the dword just written: CAFEF00Dh gives CAFEh.
            uint16_t word = 0;
            EXPECT_TRUE(pci.readExt16(0, 0, NODE0, 4, D18F4x1F0 + 2, word));
            EXPECT_EQ(0xCAFEu, word);
            // Offset 1 is bits 15:8, so F0h becomes 5Ah and the three other bytes must survive:
            // CAFEF00Dh turns into CAFE5A0Dh.
            EXPECT_TRUE(pci.writeExt8(0, 0, NODE0, 4, D18F4x1F0 + 1, 0x5A));
            EXPECT_EQ(0xCAFE5A0Du, platform.machine->peekNode(0, 4, D18F4x1F0));
        } else {
            EXPECT_FALSE(pci.writeExt32(0, 0, NODE0, 4, D18F4x1F0, 0xCAFEF00Du));
            EXPECT_EQ(0x12345678u, platform.machine->peekNode(0, 4, D18F4x1F0));
        }
    }
}

TEST(PCIRouting, ProcessorRouteWhenTheDriverCannotReachTheNorthbridge)
{
    struct Case {
        const char* what;
        Route route;
        int processorType;
    };
    const Case cases[] = {{"CF8h", Route::Cf8, PCI_gen::IoPorts},
                          {"C001_0058", Route::Mmio, PCI_gen::MemoryMapped},
                          {"MCFG", Route::Mcfg, PCI_gen::MemoryMapped}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Platform platform(routeProfile(c.route));
        // With no driver object, legacy accesses to the northbridge have to take the processor's
        // own route.
        PCI_gen pci(platform.accessor.get(), nullptr);
        ASSERT_TRUE(pci.processorRoute());
        EXPECT_EQ(c.processorType, pci.processorAccessType());

        uint32_t value = 0;
        EXPECT_TRUE(pci.read32(0, NODE0, 3, D18F3xDC, value));
        EXPECT_EQ(platform.machine->peekNode(0, 3, D18F3xDC), value);
        // The upper half of the dword at 0Ch.
        uint16_t word = 0;
        EXPECT_TRUE(pci.read16(0, NODE0, 0, 0x0E, word));
        EXPECT_EQ(uint16_t(platform.machine->peekNode(0, 0, 0x0C) >> 16), word);
        uint8_t byte = 0;
        EXPECT_TRUE(pci.read8(0, NODE0, 0, 0x01, byte));
        EXPECT_EQ(0x10u, byte);  // vendor id 1022h, high byte
        EXPECT_TRUE(pci.probe(0, NODE0, 3));
        // Other devices go to the driver, which this machine lacks.
        EXPECT_FALSE(pci.read32(0, 0x17, 0, 0, value));
        // The device number matches the northbridge but the bus does not, so the processor route
        // must not claim it.
        EXPECT_FALSE(pci.read32(1, NODE0, 0, 0, value));
    }
}

// A legacy register above FFh would wrap onto another register of the northbridge
// (1DCh onto DCh): both routes refuse it and send nothing.
TEST(PCIRouting, LegacyRegisterAboveFFhIsRefusedOnEveryRoute)
{
    // The wide type keeps bit 8 up to the call; a uint8_t would already hold DCh here.
    constexpr unsigned int WIDE_REGISTER = 0x100u + D18F3xDC;
    constexpr uint8_t WRAPPED = D18F3xDC;
    struct Case {
        const char* what;
        bool driver;
    };
    const Case cases[] = {{"driver", true}, {"processor route", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Platform platform(routeProfile(Route::Cf8));
        PCI_gen pci(platform.accessor.get(), c.driver ? platform.os.get() : nullptr);
        const uint32_t before = platform.machine->peekNode(0, 3, WRAPPED);
        // Cleared after PCI_gen is built and the register peeked, so that the empty-trace check
        // below covers the two refused calls and nothing earlier.
        platform.machine->clearTrace();
        // A marker value: a refused read must leave the caller's variable as it was.
        uint32_t value = 0xA5A5A5A5u;
        EXPECT_FALSE(pci.read(0, NODE0, 3, WIDE_REGISTER, value));
        EXPECT_EQ(0xA5A5A5A5u, value);
        // The complement differs from the present value in all 32 bits, so a write that wrapped
        // onto DCh could not go unnoticed.
        EXPECT_FALSE(pci.write(0, NODE0, 3, WIDE_REGISTER, ~before));
        EXPECT_EQ(before, platform.machine->peekNode(0, 3, WRAPPED));
        EXPECT_TRUE(platform.machine->trace().empty()) << "an access reached the machine";
        // The counter-check: the same register below 100h is served, so the refusals above come
        // from the register number and not from a dead route.
        EXPECT_TRUE(pci.read(0, NODE0, 3, WRAPPED, value));
        EXPECT_EQ(before, value);
    }
}

TEST(PCIRouting, NoMethodAtAll)
{
    Platform platform(routeProfile(Route::None));
    try {
        // With neither an extended route nor a driver the constructor itself throws, so no
        // half-usable object comes into being.
        PCI_gen pci(platform.accessor.get(), nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("PCI_gen: No method to access PCI.", e.what());
    }
}

TEST(PCIRouting, MemoryMappedRangeNeedsOneEnabledBase)
{
    struct Case {
        const char* what;
        std::function<void(sim::Machine&)> change;
    };
    const Case cases[] = {
        {"Enable clear", [](sim::Machine& m) {
             // Clears bit 0 on every CPU, so no processor has an enabled range left.
             for (int cpu = 0; cpu < m.cpuCount(); ++cpu)
                 m.pokeMsr(cpu, MSR_C001_0058, m.peekMsr(cpu, MSR_C001_0058) & ~1ull);
         }},
        {"bases differ", [](sim::Machine& m) {
             // One CPU is enough to spoil the range. The addition changes bits 28 and up, so
             // Enable stays set and the base is the thing that differs.
             m.pokeMsr(2, MSR_C001_0058, m.peekMsr(2, MSR_C001_0058) + 0x10000000u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Platform platform(routeProfile(Route::Mmio));
        c.change(*platform.machine);
        PCI_gen pci(platform.accessor.get(), platform.os.get());
        EXPECT_FALSE(pci.hasExtendedAccess());
        uint32_t value = 0;
        EXPECT_FALSE(pci.readExt32(0, 0, NODE0, 4, D18F4x15C, value));
    }
}

TEST(PCIRouting, McfgTableWithBaseZeroIsNoRangeEvenWithTheRegisterSet)
{
    // The same profile without the table gives a memory-mapped range. A table naming base 0 must
    // take that away instead of falling back to the register.
    sim::Profile profile = routeProfile(Route::Mmio);
    profile.acpi = QJsonObject{{"mcfg", QJsonObject{{"base", 0}}}};
    Platform platform(profile);
    PCI_gen pci(platform.accessor.get(), platform.os.get());
    EXPECT_FALSE(pci.hasExtendedAccess());
}

// On the port route an 8-bit or 16-bit write has to read the dword first to keep its other bytes.
// If that read fails there is nothing valid to merge with, so the write must be dropped.
TEST(PCIRouting, PartialWriteAfterAFailedReadWritesNothing)
{
    Platform platform(routeProfile(Route::Cf8));
    PCI_gen pci(platform.accessor.get(), platform.os.get());
    ASSERT_EQ(PCI_gen::IoPorts, pci.extendedAccessType());
    // The fault covers reads alone; a write sent in spite of it would succeed and change the
    // register.
    platform.machine->addFault(sim::Fault::pci(0, 4, D18F4x1F0, sim::Access::Read));
    platform.machine->clearTrace();
    EXPECT_FALSE(pci.writeExt8(0, 0, NODE0, 4, D18F4x1F0, 0xAA));
    EXPECT_FALSE(pci.writeExt16(0, 0, NODE0, 4, D18F4x1F0, 0xAAAA));
    EXPECT_EQ(0x12345678u, platform.machine->peekNode(0, 4, D18F4x1F0));
    // Looks at the whole trace because the register check above would miss a write of an unchanged
    // value or one to another register.
    for (const sim::TraceEntry& entry : platform.machine->trace())
        EXPECT_FALSE(entry.space == sim::Space::Pci && entry.write);
}

// A port access takes two steps, the address and then the data. If another thread sets its address
// in between, the first one reads the wrong register, so the pair has to be kept together.
TEST(PCIRouting, ConcurrentPortAccessesDoNotInterleave)
{
    Platform platform(routeProfile(Route::Cf8));
    platform.machine->setTracing(false);
    PCI_gen pci(platform.accessor.get(), nullptr);
    ASSERT_EQ(PCI_gen::IoPorts, pci.processorAccessType());

    const uint8_t registers[] = {0xDC, 0x0C, 0xD4, 0xE8};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (uint8_t reg : registers) {
        const uint32_t expected = platform.machine->peekNode(0, 3, reg);
        // reg and expected are copied because they end with each pass of the loop; pci and wrong
        // are shared by reference and outlive the threads, which are joined below.
        threads.emplace_back([&pci, &wrong, reg, expected] {
            for (int i = 0; i < 300; ++i) {
                uint32_t value = 0;
                if (!pci.read32(0, NODE0, 3, reg, value) || value != expected)
                    ++wrong;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, wrong.load());
}

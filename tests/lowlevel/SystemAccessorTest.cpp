// The system accessor: one bound accessor of each kind per CPU of the topology.

#include "tests/lowlevel/AccessorTestMachine.h"

#include "lowlevel/CPUID_win.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/IO_win.h"
#include "lowlevel/MMIO_win.h"
#include "lowlevel/MSR_win.h"
#include "lowlevel/Memory_win.h"
#include "lowlevel/PCI_win.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/WriteBrixFIDVID_win.h"

#include <gtest/gtest.h>

#include <memory>

using namespace accessortest;

namespace {

// A topology over hand-made CPU records.
class FixedTopology : public CPUTopology
{
public:
    // The records are allocated one by one, so their addresses stay fixed as the list grows. That
    // matters because the accessor finds its entries by the record's address.
    explicit FixedTopology(int count)
    {
        for (int i = 0; i < count; ++i)
            m_cpus.push_back(new CPU(cpuRecord(i)));
    }
    ~FixedTopology() override
    {
        for (CPU* cpu : m_cpus)
            delete cpu;
    }
};

// Fills all six kinds. Until its create call has run, a kind's lookup yields null.
void fillAll(SystemAccessor& accessor)
{
    accessor.createMemoryAccessors();
    accessor.createCPUIDAccessors();
    accessor.createIOAccessors();
    accessor.createMSRAccessors();
    accessor.createMMIOAccessors();
    accessor.createWriteBrixFIDVIDAccessors();
}

TEST(SystemAccessor, holdsOneBoundAccessorOfEachKindPerCpu)
{
    sim::ScopedMachine machine(profile());
    FixedTopology topology(4);
    PCI_win pci;
    SystemAccessor accessor(&topology, &pci);
    fillAll(accessor);
    for (const CPU* cpu : topology.cpus()) {
        SCOPED_TRACE(cpu->processorIndex);
        // The casts check the concrete class in each slot, and the assertion below stops the test
        // before a null result is dereferenced.
        auto* msr = dynamic_cast<MSR_win*>(accessor.msr(cpu));
        auto* cpuid = dynamic_cast<CPUID_win*>(accessor.cpuid(cpu));
        auto* io = dynamic_cast<IO_win*>(accessor.io(cpu));
        auto* memory = dynamic_cast<Memory_win*>(accessor.memory(cpu));
        auto* mmio = dynamic_cast<MMIO_win*>(accessor.mmio(cpu));
        auto* writer = dynamic_cast<WriteBrixFIDVID_win*>(accessor.writeBrixFIDVID(cpu));
        ASSERT_TRUE(msr && cpuid && io && memory && mmio && writer);
        EXPECT_EQ(cpu, msr->target());
        EXPECT_EQ(cpu, cpuid->target());
        EXPECT_EQ(cpu, io->target());
        EXPECT_EQ(cpu, memory->target());
        EXPECT_EQ(cpu, mmio->target());
        EXPECT_EQ(cpu, writer->target());
        uint32_t high = 0, low = 0;
        ASSERT_TRUE(msr->read(MSR_P0, high, low, 0, 0, false));
        // The low half of the register differs from CPU to CPU, so this shows that the accessor
        // really runs on the CPU it names and does not merely store the pointer.
        EXPECT_EQ(uint32_t(CPU_VALUE_BASE) + uint32_t(cpu->processorIndex), low);
    }
    // Five driver-backed kinds per CPU, plus the PCI accessor.
    EXPECT_EQ(4 * 5 + 1, machine->openDeviceHandles());
}

TEST(SystemAccessor, lookupOfAForeignCpuRecordYieldsNull)
{
    sim::ScopedMachine machine(profile());
    FixedTopology topology(2);
    SystemAccessor accessor(&topology, nullptr);
    EXPECT_EQ(nullptr, accessor.msr(topology.cpus()[0])); // never filled
    fillAll(accessor);
    // An exact copy with another address. Lookups go by identity, so equal contents are not
    // enough, and callers must pass the pointer they got from the topology.
    const CPU lookalike = *topology.cpus()[0];
    EXPECT_EQ(nullptr, accessor.msr(&lookalike));
    EXPECT_EQ(nullptr, accessor.cpuid(&lookalike));
    EXPECT_EQ(nullptr, accessor.io(&lookalike));
    EXPECT_EQ(nullptr, accessor.memory(&lookalike));
    EXPECT_EQ(nullptr, accessor.mmio(&lookalike));
    EXPECT_EQ(nullptr, accessor.writeBrixFIDVID(&lookalike));
    EXPECT_EQ(nullptr, accessor.msr(nullptr));
}

TEST(SystemAccessor, replacingThePCIAccessorLeavesTheOldOneAlone)
{
    sim::ScopedMachine machine(profile());
    FixedTopology topology(1);
    PCI_win first;
    PCI_win second;
    SystemAccessor accessor(&topology, &first);
    EXPECT_EQ(&first, accessor.pci());
    EXPECT_EQ(&topology, accessor.topology());
    // The old accessor is a local object that the system accessor does not own; if it were deleted
    // or closed here, the read below could not succeed.
    accessor.setPCI(&second);
    EXPECT_EQ(&second, accessor.pci());
    uint32_t id = 0;
    EXPECT_TRUE(first.read32(0, 0x18, 0, 0, id));
}

TEST(SystemAccessor, teardownDeletesEveryAccessorButNotTopologyOrPCI)
{
    sim::ScopedMachine machine(profile());
    FixedTopology topology(4);
    PCI_win pci;
    {
        SystemAccessor accessor(&topology, &pci);
        fillAll(accessor);
    }
    // Of the 21 handles open inside the block, only that of the PCI accessor remains. The read and
    // the CPU count below confirm that the borrowed objects are still usable.
    EXPECT_EQ(1, machine->openDeviceHandles());
    uint32_t id = 0;
    EXPECT_TRUE(pci.read32(0, 0x18, 0, 0, id));
    EXPECT_EQ(4u, topology.cpus().size());
}

TEST(SystemAccessor, failingFillKeepsWhatWasStoredForTheTeardown)
{
    sim::ScopedMachine machine(profile());
    FixedTopology topology(4);
    // Held by pointer so that the test can destroy it before counting the handles.
    auto accessor = std::make_unique<SystemAccessor>(&topology, nullptr);
    accessor->createCPUIDAccessors();
    accessor->createMSRAccessors();
    // With two kinds already stored, the device disappears and the creation of the third throws.
    machine->setDriverDevices(0);
    try {
        accessor->createIOAccessors();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ("XVR Tools Driver failed to load.", error.what());
    }
    // The last CPU's entry of a kind filled earlier is intact, while the failed kind has nothing
    // stored even for the first CPU.
    EXPECT_NE(nullptr, accessor->cpuid(topology.cpus()[3]));
    EXPECT_EQ(nullptr, accessor->io(topology.cpus()[0]));
    accessor.reset();
    // No PCI accessor exists in this test, so the count must drop to zero: the teardown closes
    // what the earlier fills opened, and the failed one left no handle behind.
    EXPECT_EQ(0, machine->openDeviceHandles());
}

} // namespace

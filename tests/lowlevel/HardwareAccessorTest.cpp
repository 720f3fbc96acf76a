// What each per-CPU accessor does with the driver: the records it sends, how it judges the
// replies, and what a failed read leaves behind.

#include "tests/lowlevel/AccessorTestMachine.h"

#include "lowlevel/CPUIDRegisters.h"
#include "lowlevel/CPUID_win.h"
#include "lowlevel/IO_win.h"
#include "lowlevel/MMIO_win.h"
#include "lowlevel/MSR_win.h"
#include "lowlevel/Memory_win.h"
#include "lowlevel/PCI_win.h"
#include "lowlevel/ToolsInterface.h"
#include "lowlevel/TransitionTimingsBrix.h"
#include "lowlevel/WriteBrixFIDVID_win.h"
#include "platform/sim/ToolsDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace accessortest;

namespace {

// The simulated machine is built first, as its driver device must be there before a test opens an
// accessor. The two CPU records name different processors, so tests can tell whose value came
// back.
class Accessors : public ::testing::Test
{
protected:
    Accessors() : machine(profile()), cpu1(cpuRecord(1)), cpu2(cpuRecord(2)) {}

    sim::ScopedMachine machine;
    CPU cpu1;
    CPU cpu2;
};

// ---- construction ------------------------------------------------------------------------

TEST_F(Accessors, everyDriverBackedAccessorRefusesToExistWithoutTheDriver)
{
    machine->setDriverDevices(0);
    // Each construction sits in a lambda, so that its exception is raised inside the try block
    // below.
    const std::vector<std::pair<const char*, std::function<void()>>> makers = {
        {"MSR_win", [&] { MSR_win msr(&cpu1); }},
        {"MSR_win unbound", [&] { MSR_win msr; }},
        {"IO_win", [&] { IO_win io(&cpu1); }},
        {"Memory_win", [&] { Memory_win memory(&cpu1); }},
        {"MMIO_win", [&] { MMIO_win mmio(&cpu1); }},
        {"WriteBrixFIDVID_win", [&] { WriteBrixFIDVID_win writer(&cpu1); }},
        {"PCI_win", [&] { PCI_win pci; }},
    };
    for (const auto& maker : makers) {
        SCOPED_TRACE(maker.first);
        try {
            maker.second();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ("XVR Tools Driver failed to load.", error.what());
        }
    }
    // An object whose constructor throws never has its destructor run, so a handle opened on the
    // way must already be closed.
    EXPECT_EQ(0, machine->openDeviceHandles());
    CPUID_win cpuid(&cpu1); // needs no driver
}

// Handles are not shared: three live accessors hold three, and the end of the scope closes them.
TEST_F(Accessors, eachAccessorKeepsItsOwnDriverHandleForItsLife)
{
    {
        MSR_win msr(&cpu1);
        IO_win io(&cpu1);
        PCI_win pci;
        EXPECT_EQ(3, machine->openDeviceHandles());
    }
    EXPECT_EQ(0, machine->openDeviceHandles());
}

// ---- MSR ----------------------------------------------------------------------------------

TEST_F(Accessors, msrReadSplitsTheValueAndPassesTheDriverWordsThrough)
{
    MSR_win msr(&cpu2);
    uint32_t high = 0, low = 0;
    // 1 and 7 are the two driver words; they differ so that a swap shows. In the request they
    // stand in reverse order, 7 at byte 12 and 1 at byte 16.
    ASSERT_TRUE(msr.read(MSR_P0, high, low, 1, 7, false));
    // Each processor's value is the base plus its number, so this one proves that processor 2
    // answered.
    EXPECT_EQ(uint32_t((CPU_VALUE_BASE + 2) >> 32), high);
    EXPECT_EQ(uint32_t(CPU_VALUE_BASE + 2), low);
    const auto reads = requestsOf(*machine, ToolsInterface::IOCTL_READ_MSR);
    ASSERT_EQ(1u, reads.size());
    EXPECT_EQ(7u, fieldOf<uint32_t>(reads[0].in, 12)); // driverWord2
    EXPECT_EQ(1u, fieldOf<uint32_t>(reads[0].in, 16)); // driverWord1
}

TEST_F(Accessors, failedMsrReadZeroesBothHalves)
{
    MSR_win msr(&cpu1);
    struct Case { const char* what; std::function<void()> fault; uint32_t msrNumber; };
    const std::vector<Case> cases = {
        {"absent register", [] {}, MSR_ABSENT},
        {"read fault", [&] { machine->addFault(sim::Fault::msr(MSR_P0, sim::Access::Read, 1)); }, MSR_P0},
        {"request fault", [&] { machine->addFault(sim::Fault::ioctl(ToolsInterface::IOCTL_READ_MSR)); }, MSR_P0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        machine->clearFaults();
        c.fault();
        // Non-zero on entry, so the zeros must come from the failed read. Port, memory-mapped and
        // CPUID reads differ: they leave the caller's value alone.
        uint32_t high = 0xDEADBEEF, low = 0xDEADBEEF;
        EXPECT_FALSE(msr.read(c.msrNumber, high, low, 0, 0, false));
        EXPECT_EQ(0u, high);
        EXPECT_EQ(0u, low);
    }
}

TEST_F(Accessors, msrWriteJoinsTheHalvesOnTheTargetOnly)
{
    MSR_win msr(&cpu2);
    // The first half goes to bits 63:32. Processors 1 and 3 stay 0, so the write did not spread to
    // the target's neighbours.
    ASSERT_TRUE(msr.write(MSR_CONTROL, 0x12345678, 0x9ABCDEF0, 0, 0, false));
    EXPECT_EQ(0x123456789ABCDEF0ull, machine->peekMsr(2, MSR_CONTROL));
    EXPECT_EQ(0u, machine->peekMsr(1, MSR_CONTROL));
    EXPECT_EQ(0u, machine->peekMsr(3, MSR_CONTROL));
}

TEST_F(Accessors, msrCloneIsBoundToTheSameCpuAndOutlivesItsSource)
{
    auto source = std::make_unique<MSR_win>(&cpu1);
    // The caller owns what clone() returns. The copy opens its own handle, hence two here and one
    // after the source is gone.
    std::unique_ptr<MSR> clone(source->clone());
    ASSERT_TRUE(clone);
    EXPECT_EQ(2, machine->openDeviceHandles());
    source.reset();
    uint32_t high = 0, low = 0;
    ASSERT_TRUE(clone->read(MSR_P0, high, low, 0, 0, false));
    EXPECT_EQ(uint32_t(CPU_VALUE_BASE + 1), low);
    EXPECT_EQ(1, machine->openDeviceHandles());
}

// ---- CPUID --------------------------------------------------------------------------------

TEST_F(Accessors, cpuidAnswersForTheTargetWhereverTheCallerRuns)
{
    CPUID_win cpuid(&cpu1);
    // Puts the caller on a third processor; the answer must still come from the target, shown by
    // the APIC ID in bits 31:24 of EBX for leaf 1.
    pinThread(3);
    CPUIDRegisters registers = {};
    ASSERT_TRUE(cpuid.cpuid(LEAF_CORES, registers, false));
    EXPECT_EQ(CPU1_CORES_ECX, registers.ecx);
    ASSERT_TRUE(cpuid.cpuid(1, registers, false));
    EXPECT_EQ(1u, registers.ebx >> 24); // APIC ID
    cpuid.setTarget(&cpu2);
    ASSERT_TRUE(cpuid.cpuid(1, registers, false));
    EXPECT_EQ(2u, registers.ebx >> 24);
}

TEST_F(Accessors, cpuidThatCannotPinLeavesTheRecordUnchanged)
{
    // The thread cannot be pinned to processor 64, so the call must fail rather than answer for
    // the processor it happens to run on.
    CPU beyond = cpuRecord(64);
    CPUID_win cpuid(&beyond);
    CPUIDRegisters registers = {1, 2, 3, 4};
    EXPECT_FALSE(cpuid.cpuid(1, registers, false));
    EXPECT_EQ(1u, registers.eax);
    EXPECT_EQ(4u, registers.edx);
}

TEST_F(Accessors, cpuidThatTheProcessorRefusesFailsAndLeavesTheRecordUnchanged)
{
    // The fault covers leaf 1 on processor 1; the calls further down change one of the two and
    // succeed, so a refusal does not spoil the accessor.
    machine->addFault(sim::Fault::cpuid(1, 1));
    CPUID_win cpuid(&cpu1);
    CPUIDRegisters registers = {1, 2, 3, 4};
    EXPECT_FALSE(cpuid.cpuid(1, registers, false));
    EXPECT_EQ(1u, registers.eax);
    EXPECT_EQ(4u, registers.edx);
    ASSERT_TRUE(cpuid.cpuid(LEAF_CORES, registers, false));  // another leaf
    EXPECT_EQ(CPU1_CORES_ECX, registers.ecx);
    cpuid.setTarget(&cpu2);                                   // another processor
    ASSERT_TRUE(cpuid.cpuid(1, registers, false));
    EXPECT_EQ(2u, registers.ebx >> 24);
}

// ---- I/O ports ----------------------------------------------------------------------------

TEST_F(Accessors, ioPortsReachTheConfigurationMechanism)
{
    IO_win io(&cpu1);
    // Bit 31 enables the cycle, then come device, function and register: 8000C3DCh. CF8h must be
    // written before CFCh is read, because CFCh gives the register that CF8h selected.
    const uint32_t address = 0x80000000u | (0x18u << 11) | (3u << 8) | 0xDCu; // D18F3xDC
    ASSERT_TRUE(io.write32(sim::PORT_CF8, address, false));
    uint32_t value = 0;
    ASSERT_TRUE(io.read32(sim::PORT_CFC, value, false));
    EXPECT_EQ(0x400u, value);
}

TEST_F(Accessors, failedPortReadLeavesTheValueUnchanged)
{
    IO_win io(&cpu1);
    machine->addFault(sim::Fault::port(sim::PORT_CFC, sim::Access::Read));
    uint32_t value = 0x5A5A5A5A;
    EXPECT_FALSE(io.read32(sim::PORT_CFC, value, false));
    EXPECT_EQ(0x5A5A5A5Au, value);
}

// ---- physical memory ----------------------------------------------------------------------

TEST_F(Accessors, longReadGoesInBlocksOf65535BytesAndRequestsOf256)
{
    const uint64_t base = 0x200000;
    QByteArray bytes(70000, 0);
    // i * 7 alone repeats every 256 bytes, the size of a request; adding i >> 8 makes neighbouring
    // requests differ, so a repeated or swapped one is caught.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + (i >> 8));
    machine->pokeMemory(base, bytes);
    Memory_win memory(&cpu1);
    std::vector<uint8_t> buffer(70000);
    ASSERT_TRUE(memory.read(0, uint32_t(base), buffer.data(), uint32_t(buffer.size()), false));
    EXPECT_EQ(0, std::memcmp(bytes.constData(), buffer.data(), buffer.size()));
    const auto reads = requestsOf(*machine, ToolsInterface::IOCTL_READ_PHYSICAL);
    // 70000 bytes are a block of 65535 and one of 4465. The first takes 255 full requests and one
    // of 255 bytes, 256 in all; the second takes 17 full ones and one of 113, 18 in all.
    ASSERT_EQ(256u + 18u, reads.size());
    // Each block is cut into requests from its own start, so this one begins at offset 65535, not
    // at a multiple of 256.
    EXPECT_EQ(base + 65535, fieldOf<uint64_t>(reads[256].in, 0)); // the second block
    EXPECT_EQ(4465u - 17 * 256, fieldOf<uint16_t>(reads.back().in, 8));
}

TEST_F(Accessors, emptyReadSendsNothing)
{
    Memory_win memory(&cpu1);
    // With length 0 the null buffer is accepted and the read counts as done.
    EXPECT_TRUE(memory.read(0, 0xE0000, nullptr, 0, false));
    EXPECT_TRUE(requestsOf(*machine, ToolsInterface::IOCTL_READ_PHYSICAL).empty());
}

TEST_F(Accessors, readStopsAtTheFirstFailedBlock)
{
    Memory_win memory(&cpu1);
    // Lets one request pass and fails the next. Of the four that 1024 bytes need, only two are
    // sent.
    machine->addFault(sim::Fault::ioctl(ToolsInterface::IOCTL_READ_PHYSICAL, sim::Fault::AfterN, 1));
    std::vector<uint8_t> buffer(1024);
    EXPECT_FALSE(memory.read(0, 0xE0000, buffer.data(), uint32_t(buffer.size()), false));
    EXPECT_EQ(2u, requestsOf(*machine, ToolsInterface::IOCTL_READ_PHYSICAL).size());
}

TEST_F(Accessors, patternSearchFindsAndCopiesOrLeavesTheMatchAlone)
{
    // Eight bytes of pattern and four more, placed 1230h past the start of the search, which is a
    // multiple of the 16 passed below.
    machine->pokeMemory(0xE1230, QByteArray("RSD PTR \x11\x22\x33\x44", 12));
    Memory_win memory(&cpu1);
    uint8_t copy[12] = {};
    uint64_t match = 0x77;
    ASSERT_TRUE(memory.findPattern(0xE0000, 0xFFFF, "RSD PTR ", 8, 16, copy, sizeof copy, match, false));
    EXPECT_EQ(0xE1230u, match);
    EXPECT_EQ(0x44, copy[11]);

    match = 0x77;
    EXPECT_FALSE(memory.findPattern(0xE0000, 0xFFFF, "NO MATCH", 8, 16, copy, sizeof copy, match, false));
    EXPECT_EQ(0x77u, match);
    // The pattern is there, but a copy size of 8193 is refused, and the match keeps its old value.
    EXPECT_FALSE(memory.findPattern(0xE0000, 0xFFFF, "RSD PTR ", 8, 16, copy, 8193, match, false));
    EXPECT_EQ(0x77u, match);
}

// ---- MMIO ---------------------------------------------------------------------------------

TEST_F(Accessors, mmioMapsExactlyTheAddressAndUnmapsAgain)
{
    // Splits into high half 1 and low half 23456780h; losing the high half would map another
    // address.
    const uint64_t address = 0x123456780ull; // above 4 GB
    MMIO_win mmio(&cpu1);
    ASSERT_TRUE(mmio.write32(uint32_t(address >> 32), uint32_t(address), 0xCAFEF00D, false));
    uint32_t value = 0;
    ASSERT_TRUE(mmio.read32(uint32_t(address >> 32), uint32_t(address), value, false));
    EXPECT_EQ(0xCAFEF00Du, value);
    // Each access maps its own four bytes and unmaps them again, so two accesses give two pairs
    // and no mapping is left.
    const auto maps = requestsOf(*machine, ToolsInterface::IOCTL_MAP_PHYSICAL);
    ASSERT_EQ(2u, maps.size());
    EXPECT_EQ(address, fieldOf<uint64_t>(maps[0].in, 0));
    EXPECT_EQ(4u, fieldOf<uint32_t>(maps[0].in, 8));
    EXPECT_EQ(2u, requestsOf(*machine, ToolsInterface::IOCTL_UNMAP_PHYSICAL).size());
    EXPECT_EQ(0, machine->device().liveMappings());
}

TEST_F(Accessors, mmioReachesConfigurationSpace)
{
    MMIO_win mmio(&cpu1);
    // Device 18h goes to bit 15 and up, function 4 to bit 12 and up, giving offset C415Ch. The low
    // 12 bits hold the register, so 15Ch is within reach.
    const uint64_t address = MMIO_BASE + ((0x18u << 15) | (4u << 12) | 0x15Cu); // D18F4x15C
    uint32_t value = 0;
    ASSERT_TRUE(mmio.read32(uint32_t(address >> 32), uint32_t(address), value, true));
    EXPECT_EQ(4u, value);
}

TEST_F(Accessors, failedMappingTouchesNothing)
{
    MMIO_win mmio(&cpu1);
    machine->addFault(sim::Fault::ioctl(ToolsInterface::IOCTL_MAP_PHYSICAL));
    uint32_t value = 0x5A5A5A5A;
    EXPECT_FALSE(mmio.read32(0, 0x100000, value, false));
    EXPECT_EQ(0x5A5A5A5Au, value);
    EXPECT_FALSE(mmio.write32(0, 0x100000, 1, false));
    EXPECT_TRUE(requestsOf(*machine, ToolsInterface::IOCTL_UNMAP_PHYSICAL).empty());
}

// ---- Brix FID/VID -------------------------------------------------------------------------

TEST(BrixControlWord, encodesTheTimingsAsTheFirmwareDoes)
{
    struct Case { const char* what; uint8_t fid, vid; int vst, rvo, irt, sgtc, mvs; uint32_t control; };
    // FID 0Ch and VID 06h shifted by 6 give 18Ch. The stop grant count is divided by 200 into bits
    // 26:20: 400 gives 2, 399 gives 1, and 25600 gives 128, whose seven low bits are 0. Bit 27 is
    // set in all four words.
    const std::vector<Case> cases = {
        {"defaults", 0x0C, 0x06, 2, 2, 3, 400, 0, 0xE820118Cu},
        {"stop grant 399 rounds down", 0x0C, 0x06, 2, 2, 3, 399, 0, 0xE810118Cu},
        {"stop grant 25600 keeps 7 bits", 0x0C, 0x06, 2, 2, 3, 25600, 0, 0xE800118Cu},
        {"fields are cut to their width", 0xFF, 0xFF, 0xFF, 7, 7, 200, 7, 0xF81FFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransitionTimingsBrix timings;
        timings.voltStabilizationTime = c.vst;
        timings.rampVoltOffset = c.rvo;
        timings.isochronusReliefTime = c.irt;
        timings.stopGrantTimeoutCount = c.sgtc;
        timings.maxVoltageStep = c.mvs;
        EXPECT_EQ(c.control, WriteBrixFIDVID_win::controlWord(c.fid, c.vid, timings));
    }
    // The VID sits in the top byte and is cut to six bits, so FFh becomes 3Fh.
    EXPECT_EQ(0x06000000u, WriteBrixFIDVID_win::vidWord(0x06));
    EXPECT_EQ(0x3F000000u, WriteBrixFIDVID_win::vidWord(0xFF));
}

TEST_F(Accessors, brixChangeSendsBothWordsAndSucceedsWhenTheProcessorReportsThem)
{
    WriteBrixFIDVID_win writer(&cpu1);
    ASSERT_TRUE(writer.write(0x0C, 0x06, TransitionTimingsBrix(), false));
    const auto changes = requestsOf(*machine, ToolsInterface::IOCTL_CHANGE_BRIX_FIDVID);
    ASSERT_EQ(1u, changes.size());
    EXPECT_EQ(0x06000000u, fieldOf<uint32_t>(changes[0].in, 0));
    EXPECT_EQ(0xE820118Cu, fieldOf<uint32_t>(changes[0].in, 4));
    EXPECT_EQ(1, changes[0].cpu);
    EXPECT_TRUE(machine->port80().empty());
}

TEST_F(Accessors, brixChangeEchoesToPort80FirstWhenAsked)
{
    WriteBrixFIDVID_win writer(&cpu1);
    TransitionTimingsBrix timings;
    timings.writeToPort80 = true;
    ASSERT_TRUE(writer.write(0x0C, 0x06, timings, false));
    // FID with 80h added, then VID with C0h added.
    EXPECT_EQ((std::vector<uint8_t>{0x8C, 0xC6}), machine->port80());
}

TEST_F(Accessors, brixChangeThatMissesTheTargetFails)
{
    WriteBrixFIDVID_win writer(&cpu1);
    struct Case { const char* what; uint8_t fid, vid; std::function<void()> setUp; };
    // In the last two cases the words sent carry only six bits of FID and VID, so 4Ch goes out as
    // 0Ch and a reported 0Ch cannot equal the 4Ch asked for.
    const std::vector<Case> cases = {
        {"reply shows another FID", 0x0C, 0x06, [&] {
             // Turns the reported low byte from 8Ch to 8Ah: 0Ah | 06h << 6 is 18Ah, so the VID
             // still matches and only the FID is wrong.
             machine->setReplyFilter([](uint32_t code, QByteArray& out, bool&) {
                 if (code == ToolsInterface::IOCTL_CHANGE_BRIX_FIDVID)
                     out[4] = char(0x0A | (0x06 << 6));
             });
         }},
        {"request fails", 0x0C, 0x06, [&] {
             machine->addFault(sim::Fault::ioctl(ToolsInterface::IOCTL_CHANGE_BRIX_FIDVID));
         }},
        {"FID above 3Fh never matches", 0x4C, 0x06, [] {}},
        {"VID above 3Fh never matches", 0x0C, 0x46, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        machine->clearFaults();
        machine->setReplyFilter(nullptr);
        c.setUp();
        EXPECT_FALSE(writer.write(c.fid, c.vid, TransitionTimingsBrix(), false));
    }
    machine->setReplyFilter(nullptr);
}

// The tests above pass a plain TransitionTimingsBrix(), so a changed default timing also changes
// the control word E820118Ch they expect.
TEST(TransitionTimingsBrixRecord, defaultsAndCopy)
{
    TransitionTimingsBrix timings;
    EXPECT_EQ(2, timings.voltStabilizationTime);
    EXPECT_EQ(2, timings.rampVoltOffset);
    EXPECT_EQ(3, timings.isochronusReliefTime);
    EXPECT_EQ(400, timings.stopGrantTimeoutCount);
    EXPECT_EQ(0, timings.maxVoltageStep);
    EXPECT_FALSE(timings.writeToPort80);
    TransitionTimingsBrix other;
    other.stopGrantTimeoutCount = 600;
    other.writeToPort80 = true;
    timings = other;
    EXPECT_EQ(600, timings.stopGrantTimeoutCount);
    EXPECT_TRUE(timings.writeToPort80);
}

} // namespace

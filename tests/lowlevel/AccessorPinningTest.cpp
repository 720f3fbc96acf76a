// The pinning rule shared by every per-CPU accessor: where the operation runs, what the
// thread's affinity is afterwards, and that nothing happens when the thread cannot be pinned.

#include "tests/lowlevel/AccessorTestMachine.h"

#include "lowlevel/CPUIDRegisters.h"
#include "lowlevel/CPUID_win.h"
#include "lowlevel/IO_win.h"
#include "lowlevel/MMIO_win.h"
#include "lowlevel/MSR_win.h"
#include "lowlevel/Memory_win.h"
#include "lowlevel/TransitionTimingsBrix.h"
#include "lowlevel/WriteBrixFIDVID_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace accessortest;

namespace {

// One operation of one accessor kind, bound to a CPU (or unbound for null).
struct AccessorKind
{
    const char* name;
    // Makes the accessor and returns the call; the accessor lives inside the call.
    std::function<std::function<bool(bool callerPinned)>(const CPU* target)> make;
    bool viaDriver; // CPUID alone runs without the driver
};

void PrintTo(const AccessorKind& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<AccessorKind> kinds()
{
    return {
        {"MSR", [](const CPU* cpu) {
             auto msr = std::make_shared<MSR_win>(cpu);
             return [msr](bool pinned) {
                 uint32_t high = 0, low = 0;
                 return msr->read(MSR_P0, high, low, 0, 0, pinned);
             };
         }, true},
        {"CPUID", [](const CPU* cpu) {
             auto cpuid = std::make_shared<CPUID_win>(cpu);
             return [cpuid](bool pinned) {
                 CPUIDRegisters registers;
                 return cpuid->cpuid(1, registers, pinned);
             };
         }, false},
        {"IO", [](const CPU* cpu) {
             auto io = std::make_shared<IO_win>(cpu);
             return [io](bool pinned) {
                 uint32_t value = 0;
                 return io->read32(sim::PORT_CF8, value, pinned);
             };
         }, true},
        {"Memory", [](const CPU* cpu) {
             auto memory = std::make_shared<Memory_win>(cpu);
             return [memory](bool pinned) {
                 uint8_t bytes[16];
                 return memory->read(0, 0xE0000, bytes, sizeof bytes, pinned);
             };
         }, true},
        {"MMIO", [](const CPU* cpu) {
             auto mmio = std::make_shared<MMIO_win>(cpu);
             return [mmio](bool pinned) {
                 uint32_t value = 0;
                 return mmio->read32(0, 0x100000, value, pinned);
             };
         }, true},
        {"WriteBrixFIDVID", [](const CPU* cpu) {
             auto writer = std::make_shared<WriteBrixFIDVID_win>(cpu);
             return [writer](bool pinned) {
                 return writer->write(0x0C, 0x06, TransitionTimingsBrix(), pinned);
             };
         }, true},
    };
}

class AccessorPinning : public ::testing::TestWithParam<AccessorKind>
{
protected:
    AccessorPinning() : machine(profile()) {}

    // The CPU that executed the last operation, as the machine saw it.
    int lastCpu() const
    {
        if (GetParam().viaDriver) {
            const auto requests = machine->requests();
            return requests.empty() ? -2 : requests.back().cpu;
        }
        const auto trace = machine->trace();
        for (auto it = trace.rbegin(); it != trace.rend(); ++it)
            if (it->space == sim::Space::Cpuid)
                return it->cpu;
        return -2;
    }

    size_t activity() const { return machine->requests().size() + machine->trace().size(); }

    sim::ScopedMachine machine;
};

TEST_P(AccessorPinning, unpinnedThreadRunsOnTargetAndGetsProcessMaskBack)
{
    CPU target = cpuRecord(1);
    auto call = GetParam().make(&target);
    ASSERT_TRUE(call(false));
    EXPECT_EQ(1, lastCpu());
    EXPECT_EQ(machine->processMask(), machine->threadMask());
}

TEST_P(AccessorPinning, callerPinnedLeavesTheThreadWhereTheCallerPutIt)
{
    CPU target = cpuRecord(1);
    auto call = GetParam().make(&target);
    pinThread(2);
    ASSERT_TRUE(call(true));
    EXPECT_EQ(2, lastCpu());
    EXPECT_EQ(uint64_t(1) << 2, machine->threadMask());
}

TEST_P(AccessorPinning, selfPinnedThreadIsMovedAndThenGetsProcessMaskNotItsOwn)
{
    CPU target = cpuRecord(1);
    auto call = GetParam().make(&target);
    pinThread(2);
    ASSERT_TRUE(call(false));
    EXPECT_EQ(1, lastCpu());
    EXPECT_EQ(machine->processMask(), machine->threadMask());
}

TEST_P(AccessorPinning, unboundAccessorNeverTouchesAffinity)
{
    auto call = GetParam().make(nullptr);
    ASSERT_TRUE(call(false));
    EXPECT_EQ(3, lastCpu()); // an unpinned thread runs on the last CPU of the process mask
    EXPECT_FALSE(machine->threadPinned());
}

// A CPU outside the process mask, and indexes that would alias to CPU 0 or 1 if the mask
// bit were taken modulo 64: the operation must not run anywhere.
TEST_P(AccessorPinning, unreachableTargetDoesNothingAndFails)
{
    for (int index : {64, 65, -1}) {
        SCOPED_TRACE(index);
        CPU target = cpuRecord(index);
        auto call = GetParam().make(&target);
        const size_t before = activity();
        EXPECT_FALSE(call(false));
        EXPECT_EQ(before, activity());
        EXPECT_FALSE(machine->threadPinned());
    }
}

TEST_P(AccessorPinning, targetOutsideProcessMaskDoesNothing)
{
    sim::ScopedMachine narrow(profile("7")); // CPU 3 is not ours
    CPU target = cpuRecord(3);
    auto call = GetParam().make(&target);
    const size_t before = narrow->requests().size() + narrow->trace().size();
    EXPECT_FALSE(call(false));
    EXPECT_EQ(before, narrow->requests().size() + narrow->trace().size());
    EXPECT_FALSE(narrow->threadPinned());
}

INSTANTIATE_TEST_SUITE_P(EveryKind, AccessorPinning, ::testing::ValuesIn(kinds()),
                         [](const ::testing::TestParamInfo<AccessorKind>& info) {
                             return std::string(info.param.name);
                         });

// Several threads share one bound accessor: each call pins only its own thread.
TEST(AccessorThreads, sharedAccessorPinsEachCallingThreadOnly)
{
    sim::ScopedMachine machine(profile());
    CPU target = cpuRecord(0);
    MSR_win msr(&target);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            pinThread(t);
            for (int i = 0; i < 50; ++i) {
                uint32_t high = 0, low = 0;
                if (!msr.read(MSR_P0, high, low, 0, 0, false) || low != uint32_t(CPU_VALUE_BASE))
                    ++failures;
            }
            if (machine->threadMask() != machine->processMask())
                ++failures;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
}

} // namespace

/*
 * Checks that register reads and CPUID on a thread follow the affinity set through the Win32
 * calls. The fixture gives each of four CPUs a different value in one MSR, and cpuReached turns
 * the value read by the calling thread back into a CPU number. Pins are kept per thread, so
 * several tests start their own threads and join them before looking at the result.
 */
#include "lowlevel/ToolsInterface.h"
#include "platform/sim/Machine.h"
#include "platform/win32/Win32.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

const uint32_t MSR_C001_0015 = 0xC0010015;

class Affinity : public ::testing::Test
{
protected:
    Affinity() : machine(QString("vesk"))
    {
        for (int cpu = 0; cpu < 4; ++cpu)
            machine->pokeMsr(cpu, MSR_C001_0015, 0x100u + unsigned(cpu)); // tells the CPUs apart
    }

    // Which CPU's register a driver read on the calling thread reaches.
    static int cpuReached()
    {
        // A failed read gives -1, which matches no CPU. Otherwise 0x102, for example, means CPU 2.
        ToolsInterface tools;
        uint32_t low = 0, high = 0;
        if (!tools.readMSR(MSR_C001_0015, 0, 0, low, high))
            return -1;
        return int(low) - 0x100;
    }

    sim::ScopedMachine machine;
};

TEST_F(Affinity, PinnedThreadReachesItsCpu)
{
    for (int cpu = 0; cpu < 4; ++cpu) {
        SCOPED_TRACE(cpu);
        // The call returns the thread's previous mask, or 0 when it fails.
        ASSERT_NE(SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR(1) << cpu), 0u);
        EXPECT_EQ(cpuReached(), cpu);
        int info[4] = {};
        __cpuid(info, 1);
        // CPUID function 1 returns the initial APIC ID in EBX bits 31:24; the unsigned cast keeps
        // the shift from copying the sign bit.
        EXPECT_EQ(uint32_t(info[1]) >> 24, uint32_t(cpu)); // APIC ID of that CPU
    }
}

TEST_F(Affinity, UnpinnedThreadRunsOnTheLastCpu)
{
    int reached = -1;
    std::thread worker([&] { reached = cpuReached(); });
    worker.join();
    EXPECT_EQ(reached, 3);

    // A thread that pinned and went back to the process mask is unpinned again.
    std::thread other([&] {
        SetThreadAffinityMask(GetCurrentThread(), 1);
        DWORD_PTR process = 0, system = 0;
        GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
        SetThreadAffinityMask(GetCurrentThread(), process);
        reached = cpuReached();
    });
    other.join();
    EXPECT_EQ(reached, 3);
}

TEST_F(Affinity, PinsBelongToTheirThread)
{
    // Mask 2 is bit 1, so this thread is on CPU 1 while the new worker, not inheriting the pin,
    // runs on CPU 3.
    ASSERT_NE(SetThreadAffinityMask(GetCurrentThread(), 2), 0u);
    int reached = -1;
    std::thread worker([&] { reached = cpuReached(); });
    worker.join();
    EXPECT_EQ(reached, 3);
    EXPECT_EQ(cpuReached(), 1);
}

TEST_F(Affinity, ConcurrentPinnedThreadsEachReachTheirOwnCpu)
{
    // Each thread writes only its own element, so no lock is needed. -1 marks a refused pin, a
    // positive number counts reads that reached another CPU.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int cpu = 0; cpu < 4; ++cpu)
        threads.emplace_back([cpu, &wrong] {
            if (SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR(1) << cpu) == 0) {
                wrong[size_t(cpu)] = -1;
                return;
            }
            for (int i = 0; i < 200; ++i)
                if (cpuReached() != cpu)
                    ++wrong[size_t(cpu)];
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST_F(Affinity, MasksOutsideTheProcessAreRefused)
{
    DWORD_PTR process = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    EXPECT_EQ(process, 0xFu);
    // Bit 4 would be a fifth CPU, outside the process mask 0xF.
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), 0x10), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), 0), 0u);
    // Getting the process mask back shows that the two refused calls left the thread unpinned.
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), 4), process); // the previous mask
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), 1), 4u);
}

TEST_F(Affinity, ProcessMaskWithAGapLeavesThatCpuUnreachable)
{
    sim::Profile p = sim::Profile::preset("vesk");
    // 0xB is binary 1011, so mask 4 (CPU 2) is refused below and mask 8 (CPU 3) accepted.
    p.os.processMask = 0xB; // CPU 2 is not in the process
    sim::ScopedMachine gap(p);
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), 4), 0u);
    EXPECT_NE(SetThreadAffinityMask(GetCurrentThread(), 8), 0u);
}

TEST_F(Affinity, ANewMachineStartsEveryThreadUnpinned)
{
    // Pins the thread under the fixture's machine first, so that the new machine has a pin to
    // drop.
    ASSERT_NE(SetThreadAffinityMask(GetCurrentThread(), 1), 0u);
    sim::ScopedMachine fresh(QString("vesk"));
    EXPECT_FALSE(fresh->threadPinned());
    EXPECT_EQ(fresh->currentCpu(), 3);
}

} // namespace

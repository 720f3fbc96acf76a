/*
 * Exercises a simulated machine through its register, configuration space, port, memory and CPUID
 * accesses, including the accesses it must refuse. Tests build their own machine from a preset or
 * an edited profile in a sim::ScopedMachine, which installs it for as long as the scope lives.
 * Poke and peek calls prepare and check state around the read and write calls under test; planned
 * faults make chosen accesses fail, and the trace tells what was accessed and in which order. The
 * choice of machine from the environment is checked by running this test program again as a child
 * process. The concurrency tests run threads against one machine and check the outcome once they
 * have been joined.
 */
#include "platform/sim/Machine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

const uint32_t MSR_C001_0015 = 0xC0010015;
const uint32_t MSR_C001_001F = 0xC001001F;
const uint32_t MSR_C001_0058 = 0xC0010058;
const uint32_t MSR_ABSENT = 0xC00100FF;
const uint32_t MSR_C001_0071 = 0xC0010071;
const uint32_t MSR_APERF = 0xE8;
const int NB = 0x18;
const int F3 = 3;
const int F4 = 4;
const uint16_t D18F3xDC = 0xDC;
const uint16_t D18F4x15C = 0x15C;
// Set in a CPU's MSR_C001_001F, this bit makes the CF8 address bits [27:24] count as register bits
// [11:8] for that CPU.
const uint64_t NB_CFG_BIT46 = 1ull << 46;
const uint64_t MMIO_BASE = 0xE0000000;

// Packs a configuration address for port CF8: the enable bit 31, register bits [11:8] in bits
// [27:24], then bus, device, function and register bits [7:2]. Bus 0, device 18h, function 4,
// register 15Ch gives 8100C45Ch. The two lowest register bits are dropped because the address
// names a whole dword.
uint32_t cf8Address(int bus, int device, int function, uint16_t reg)
{
    return 0x80000000u | (uint32_t(reg >> 8) << 24) | (uint32_t(bus) << 16) | (uint32_t(device) << 11)
        | (uint32_t(function) << 8) | (reg & 0xFCu);
}

TEST(Machine, RegistersTheProcessorLacksFailToRead)
{
    sim::ScopedMachine m(QString("vesk"));
    uint64_t msr = 5;
    // A failed read must leave the caller's variable as it was, which is why it starts at 5 and
    // not at a value a read might plausibly give.
    EXPECT_FALSE(m->readMsr(0, MSR_ABSENT, msr));
    EXPECT_EQ(msr, 5u);
    EXPECT_FALSE(m->writeMsr(0, MSR_ABSENT, 1));
    uint32_t value = 5;
    // The device and function exist here but the register does not, so the read fails; a device
    // that is absent altogether answers with all ones instead.
    EXPECT_FALSE(m->readPci(0, NB, F3, 0xFC, 4, value));
    EXPECT_EQ(value, 5u);
    EXPECT_FALSE(m->readMsr(9, MSR_C001_0015, msr)); // no such CPU
}

TEST(Machine, AbsentDevicesReadAllOnes)
{
    sim::ScopedMachine m(QString("vesk"));
    uint32_t value = 0;
    // Device 1Fh on bus 0 and then a device on bus 3: the access itself succeeds, so a caller has
    // to recognise absence by the value and not by the result.
    EXPECT_TRUE(m->readPci(0, NB + 7, 0, 0, 4, value));
    EXPECT_EQ(value, 0xFFFFFFFFu);
    EXPECT_TRUE(m->readPci(3, 0, 0, 0, 4, value));
    EXPECT_EQ(value, 0xFFFFFFFFu);
}

TEST(Machine, NarrowPciAccessesTouchOnlyTheirBytes)
{
    sim::ScopedMachine m(QString("vesk"));
    // The two bytes go to the upper half of the dword. The preset's lower half, 0400h, must
    // survive, which gives ABCD0400h.
    ASSERT_TRUE(m->writePci(0, NB, F3, D18F3xDC + 2, 2, 0xABCD));
    EXPECT_EQ(m->peekNode(0, F3, D18F3xDC), 0xABCD0400u);
    uint32_t value = 0;
    // Byte 1 of ABCD0400h is 04h, and it arrives shifted down to the lowest byte of the value.
    ASSERT_TRUE(m->readPci(0, NB, F3, D18F3xDC + 1, 1, value));
    EXPECT_EQ(value, 0x04u);
    EXPECT_FALSE(m->readPci(0, NB, F3, D18F3xDC + 3, 2, value)); // crosses the dword
}

TEST(Machine, Cf8ReachesLegacyRegisters)
{
    sim::ScopedMachine m(QString("vesk"));
    int cpu = 0;
    ASSERT_TRUE(m->writePort(cpu, sim::PORT_CF8, 4, cf8Address(0, NB, F3, D18F3xDC)));
    uint32_t value = 0;
    ASSERT_TRUE(m->readPort(cpu, sim::PORT_CFC, 4, value));
    EXPECT_EQ(value, 0x00000400u);
}

TEST(Machine, Cf8ReachesExtendedRegistersOnlyWhileNbCfgBit46IsSet)
{
    sim::ScopedMachine m(QString("vesk"));
    int cpu = 0;
    m->pokeNode(0, F4, 0x05C, 0x5C5C5C5C); // what the register bits [7:0] alone would reach
    // The address is 8100C45Ch. With bit 46 clear its bits [27:24] are ignored, so the data port
    // reaches 05Ch and not 15Ch.
    ASSERT_TRUE(m->writePort(cpu, sim::PORT_CF8, 4, cf8Address(0, NB, F4, D18F4x15C)));
    uint32_t value = 0;
    ASSERT_TRUE(m->readPort(cpu, sim::PORT_CFC, 4, value));
    EXPECT_EQ(value, 0x5C5C5C5Cu);

    uint64_t nbCfg = 0;
    ASSERT_TRUE(m->readMsr(cpu, MSR_C001_001F, nbCfg));
    ASSERT_TRUE(m->writeMsr(cpu, MSR_C001_001F, nbCfg | NB_CFG_BIT46));
    // CF8 is not written again: the bit is applied when the data port is read, so the address
    // already there now reaches 15Ch.
    ASSERT_TRUE(m->readPort(cpu, sim::PORT_CFC, 4, value));
    EXPECT_EQ(value, 0x00000004u);
    // Another CPU has not enabled it.
    ASSERT_TRUE(m->readPort(1, sim::PORT_CFC, 4, value));
    // CPU 1 has not written CF8 itself, yet it is answered from the address CPU 0 wrote: the
    // address is shared between the CPUs, while bit 46 belongs to each one.
    EXPECT_EQ(value, 0x5C5C5C5Cu);
}

TEST(Machine, Bit46DoesNotStickWithoutTheCf8Route)
{
    sim::Profile p = sim::Profile::preset("vesk");
    // Without a route to the extended registers the bit cannot be turned on.
    p.route = sim::ExtendedRoute::None;
    sim::ScopedMachine m(p);
    uint64_t nbCfg = 0;
    // The write reports success although the bit is dropped, so only reading the register back
    // shows that the route is missing.
    ASSERT_TRUE(m->writeMsr(0, MSR_C001_001F, m->peekMsr(0, MSR_C001_001F) | NB_CFG_BIT46));
    ASSERT_TRUE(m->readMsr(0, MSR_C001_001F, nbCfg));
    EXPECT_EQ(nbCfg & NB_CFG_BIT46, 0u);
}

TEST(Machine, MmioConfigurationRangeAnswersOnlyWhileEnabled)
{
    sim::Profile p = sim::Profile::preset("vesk");
    p.route = sim::ExtendedRoute::Mmio;
    p.mmioBase = MMIO_BASE;
    p.busRange = 8;
    sim::ScopedMachine m(p);
    // The register holds the base, the bus range from bit 2 and the enable in bit 0: E0000000h,
    // 20h and 1 make E0000021h.
    EXPECT_EQ(m->peekMsr(0, MSR_C001_0058), MMIO_BASE | (8u << 2) | 1u);
    // Each device takes 32 KiB of the range and each function 4 KiB, so on bus 0 the address is
    // E0000000h + C0000h + 4000h + 15Ch = E00C415Ch.
    const uint64_t address = MMIO_BASE + (uint64_t(NB) << 15) + (uint64_t(F4) << 12) + D18F4x15C;
    uint32_t value = 0;
    ASSERT_TRUE(m->readPhysical(address, &value, 4));
    EXPECT_EQ(value, 0x00000004u);
    uint32_t written = 0x00000084;
    ASSERT_TRUE(m->writePhysical(address, &written, 4));
    EXPECT_EQ(m->peekNode(0, F4, D18F4x15C), 0x84u);

    // Enable clear: the range is plain memory again.
    m->pokeMsr(0, MSR_C001_0058, MMIO_BASE | (8u << 2));
    ASSERT_TRUE(m->readPhysical(address, &value, 4));
    // Zero and not 84h: the earlier write went to the node's register and left nothing in the
    // memory at the same address.
    EXPECT_EQ(value, 0u);
}

TEST(Machine, Port80WritesAreRecorded)
{
    sim::ScopedMachine m(QString("vesk"));
    ASSERT_TRUE(m->writePort(0, sim::PORT_80, 1, 0x8C));
    ASSERT_TRUE(m->writePort(0, sim::PORT_80, 1, 0xC6));
    EXPECT_EQ(m->port80(), (std::vector<uint8_t>{0x8C, 0xC6}));
}

TEST(Machine, FaultModes)
{
    struct Case
    {
        sim::Fault::Mode mode;
        // Read by AfterN alone: the number of matching accesses that still succeed. With 2, reads
        // one and two succeed and the third and later ones fail.
        int n;
        // Read by Rate alone: the share of matching accesses that fail. The cases use the two
        // ends, 0.0 and 1.0, where the outcome does not depend on the seed.
        double rate;
        std::vector<bool> expected; // success of successive reads
    };
    const Case cases[] = {
        {sim::Fault::Always, 0, 0, {false, false, false}},
        {sim::Fault::Once, 0, 0, {false, true, true}},
        {sim::Fault::AfterN, 2, 0, {true, true, false, false}},
        {sim::Fault::Rate, 0, 0.0, {true, true, true}},
        {sim::Fault::Rate, 0, 1.0, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        sim::ScopedMachine m(QString("vesk"));
        sim::Fault f = sim::Fault::msr(MSR_C001_0015, sim::Access::Read, 2, c.mode, c.n);
        // The rate is no argument of Fault::msr and has to be set before the fault is added to the
        // machine.
        f.rate = c.rate;
        m->addFault(f);
        uint64_t value = 0;
        for (bool ok : c.expected)
            EXPECT_EQ(m->readMsr(2, MSR_C001_0015, value), ok);
        // The same register on another CPU, and a write on the same CPU, must get through even in
        // the modes whose reads on CPU 2 go on failing.
        EXPECT_TRUE(m->readMsr(1, MSR_C001_0015, value)); // another CPU
        EXPECT_TRUE(m->writeMsr(2, MSR_C001_0015, value)); // a write
    }
}

TEST(Machine, RateFaultsAreReproducible)
{
    // Gives the outcomes of 64 reads under a half-rate fault. Each run has a machine of its own,
    // so the seed is the only thing that can make two runs differ.
    auto run = [](uint32_t seed) {
        sim::ScopedMachine m(QString("vesk"));
        m->setFaultSeed(seed);
        // CPU -1 stands for every CPU, so the reads on CPU 0 match.
        sim::Fault f = sim::Fault::msr(MSR_C001_0015, sim::Access::Read, -1, sim::Fault::Rate);
        f.rate = 0.5;
        m->addFault(f);
        std::vector<bool> results;
        uint64_t value = 0;
        for (int i = 0; i < 64; ++i)
            results.push_back(m->readMsr(0, MSR_C001_0015, value));
        return results;
    };
    std::vector<bool> first = run(7);
    EXPECT_EQ(first, run(7));
    // Equal runs alone would also come from a fault that always or never fires; both outcomes have
    // to occur among the 64.
    EXPECT_NE(std::count(first.begin(), first.end(), true), 0);
    EXPECT_NE(std::count(first.begin(), first.end(), false), 0);
}

TEST(Machine, NodeFaultsHitOnlyTheirNodeRegister)
{
    sim::Profile p = sim::Profile::preset("vesk");
    // The second node is a copy of the first under id 1 and answers as device 19h, so the same
    // register exists on both and only the node tells them apart.
    p.nodes.push_back(p.nodes[0]);
    p.nodes[1].id = 1;
    sim::ScopedMachine m(p);
    m->addFault(sim::Fault::pci(1, F3, D18F3xDC, sim::Access::Write));
    EXPECT_TRUE(m->writePci(0, NB, F3, D18F3xDC, 4, 1));
    EXPECT_FALSE(m->writePci(0, NB + 1, F3, D18F3xDC, 4, 1));
    uint32_t value = 0;
    // The fault covers writes alone, so a read of the same register on the faulty node succeeds.
    EXPECT_TRUE(m->readPci(0, NB + 1, F3, D18F3xDC, 4, value));
}

// A processor may refuse CPUID (per leaf, on one CPU or on all): the request fails, answers
// zeros and is traced as failed.
TEST(Machine, CpuidFaultsHitOnlyTheirLeafOnTheirCpu)
{
    const uint32_t LEAF_SIGNATURE = 1;
    const uint32_t LEAF_NAME = 0x80000002;
    sim::ScopedMachine m(QString("vesk"));
    m->addFault(sim::Fault::cpuid(LEAF_SIGNATURE, 2));
    // For any CPU, but only for the first request of this leaf. The request for the next leaf on
    // CPU 2 below must not use it up.
    m->addFault(sim::Fault::cpuid(LEAF_NAME, -1, sim::Fault::Once));
    m->clearTrace();
    sim::CpuidLeaf leaf;
    // A value other than zero beforehand shows that the refused request cleared the answer. This
    // differs from a failed MSR read, which leaves the variable alone.
    leaf.eax = 0x1234;
    EXPECT_FALSE(m->cpuid(2, LEAF_SIGNATURE, 0, leaf));
    EXPECT_EQ(leaf.eax, 0u);
    EXPECT_TRUE(m->cpuid(1, LEAF_SIGNATURE, 0, leaf));  // another CPU
    EXPECT_NE(leaf.eax, 0u);
    EXPECT_TRUE(m->cpuid(2, LEAF_NAME + 1, 0, leaf));   // another leaf
    EXPECT_FALSE(m->cpuid(0, LEAF_NAME, 0, leaf));
    EXPECT_TRUE(m->cpuid(0, LEAF_NAME, 0, leaf));       // once
    std::vector<sim::TraceEntry> t = m->trace();
    // Refused requests are traced too, so the five calls above give five entries: 0 and 3 are the
    // refused ones, 2 is the neighbouring leaf.
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].space, sim::Space::Cpuid);
    EXPECT_FALSE(t[0].ok);
    EXPECT_TRUE(t[1].ok);
    EXPECT_FALSE(t[3].ok);
}

TEST(Machine, TraceRecordsEveryAccessInOrder)
{
    sim::ScopedMachine m(QString("vesk"));
    m->clearTrace();
    uint64_t value = 0;
    ASSERT_TRUE(m->readMsr(1, MSR_C001_0015, value));
    ASSERT_TRUE(m->writeMsr(2, MSR_C001_0015, 0x42));
    // The refused read has to appear as entry 2, between the successful accesses on either side.
    EXPECT_FALSE(m->readMsr(3, MSR_ABSENT, value));
    ASSERT_TRUE(m->writePci(0, NB, F3, D18F3xDC, 4, 0x401, 0));
    std::vector<sim::TraceEntry> t = m->trace();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].cpu, 1);
    EXPECT_EQ(t[0].reg, MSR_C001_0015);
    EXPECT_FALSE(t[0].write);
    EXPECT_EQ(t[1].cpu, 2);
    EXPECT_EQ(t[1].value, 0x42u);
    EXPECT_TRUE(t[1].write);
    EXPECT_FALSE(t[2].ok);
    EXPECT_EQ(t[3].space, sim::Space::Pci);
    // The caller passed device 18h; the trace gives the node it belongs to, counted from 0.
    EXPECT_EQ(t[3].node, 0);
    EXPECT_EQ(t[3].function, F3);
    EXPECT_EQ(t[3].reg, D18F3xDC);
    // Entries carry the number of the thread that made the access, here the test's own.
    EXPECT_EQ(t[3].thread, sim::Machine::threadNumber());
}

TEST(Machine, PatternSearchHonoursTheStep)
{
    sim::ScopedMachine m(QString("vesk"));
    const uint8_t text[] = {'Z', 'Q', 'X', 'W'};
    m->pokeMemory(0x300008, QByteArray(reinterpret_cast<const char*>(text), 4)); // not 16-aligned
    m->pokeMemory(0x300020, QByteArray(reinterpret_cast<const char*>(text), 4));
    uint64_t match = 0;
    // With step 16 the search looks at 300000h, 300010h and 300020h, so it passes over the copy at
    // 300008h.
    ASSERT_TRUE(m->findPattern(0x300000, 0x1000, text, 4, 16, match));
    EXPECT_EQ(match, 0x300020u);
    // Step 8 makes 300008h a candidate, and the lowest match is the one reported.
    ASSERT_TRUE(m->findPattern(0x300000, 0x1000, text, 4, 8, match));
    EXPECT_EQ(match, 0x300008u);
    EXPECT_FALSE(m->findPattern(0x300000, 0x20, text, 4, 16, match)); // 300020h is past the range
    // The range starts at 4 GiB and is almost 4 GiB long, so its addresses need more than 32 bits.
    // It holds no copy, and the search must end with false.
    EXPECT_FALSE(m->findPattern(0x100000000ull, 0xFFFFFFFF, text, 4, 16, match));
}

TEST(Machine, InstalledMachinesNest)
{
    sim::ScopedMachine outer(QString("vesk"));
    {
        sim::ScopedMachine inner(QString("nodriver"));
        EXPECT_EQ(sim::Machine::current(), inner.get());
    }
    EXPECT_EQ(sim::Machine::current(), outer.get());
}

} // namespace

namespace {

// Run in a separate process by the test below: which machine the layer chose there.
TEST(MachineChoiceProbe, InAnotherProcess)
{
    // In an ordinary run of all tests the variable is not set and the probe skips itself.
    QByteArray expected = qgetenv("VANTREL_MACHINE_PROBE");
    if (expected.isEmpty())
        GTEST_SKIP() << "only run as the probe process";
    bool right = sim::Machine::current()->profile().name == QString::fromLatin1(expected);
    // _exit does not flush stdio buffers, so what was printed so far would be lost without this.
    std::fflush(stdout);
    // The exit code is the whole answer to runProbe. Leaving here skips the rest of the test run
    // and its clean-up.
    _exit(right ? 0 : 1);
}

// Starts this test program again with only the probe test selected and gives its exit code: 0 when
// the expected machine was chosen, 1 when another was, -1 when it did not start, did not end in
// time or crashed. An empty `machine` removes the variable, even if the caller's environment has
// it. `expectedName` must not be empty, since the probe would then skip itself and end with 0.
int runProbe(const QString& machine, const QString& expectedName, QByteArray* errors = nullptr)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A runtime directory of the probe's own, gone with it.
    const QTemporaryDir runtime;
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("VANTREL_MACHINE_PROBE", expectedName);
    if (machine.isEmpty())
        env.remove("VANTREL_MACHINE");
    else
        env.insert("VANTREL_MACHINE", machine);
    probe.setProcessEnvironment(env);
    // The filter repeats the probe test's name, so the two have to change together.
    probe.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=MachineChoiceProbe.InAnotherProcess"});
    if (!probe.waitForFinished(30000)) {
        // A killed process is waited for as well, so that the QProcess is not destroyed while its
        // child still runs.
        probe.kill();
        probe.waitForFinished(5000);
        return -1;
    }
    if (errors)
        *errors = probe.readAllStandardError();
    // The exit code means something only after a normal exit; a crash is reported as -1.
    return probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
}

TEST(MachineChoice, EnvironmentNamesThePresetOrFile)
{
    // With no machine named, the default is expected to be the vesk preset.
    EXPECT_EQ(runProbe(QString(), "vesk"), 0);
    EXPECT_EQ(runProbe("nodriver", "nodriver"), 0);
    EXPECT_EQ(runProbe(QString(VANTREL_SOURCE_DIR) + "/platform/sim/presets/foreign.json", "foreign"), 0);
    QByteArray errors;
    // Exit code 2 is neither of the probe's own answers: the choice of the machine ended the
    // process before any names were compared. The expected name only has to be non-empty here.
    EXPECT_EQ(runProbe("no-such-machine", "x", &errors), 2);
    EXPECT_TRUE(errors.contains("unknown machine preset")) << errors.toStdString();
}

} // namespace

// CPUs no longer share one lock: the fault plan still counts every access exactly once, and
// the trace merged from the CPUs keeps each CPU's order and the order of accesses that wait
// for each other.
TEST(MachineConcurrency, FaultCountsAndTraceOrderHoldWhileCpusRunAtOnce)
{
    sim::ScopedMachine m(QString("vesk"));
    const int perCpu = 1000;
    // One count of 2000 is shared by all CPUs. Of the 4000 writes exactly 2000 must succeed,
    // whichever CPUs they come from; a count lost or taken twice in a race would change the sum.
    m->addFault(sim::Fault::msr(MSR_C001_0015, sim::Access::Write, -1, sim::Fault::AfterN, 2 * perCpu));
    m->clearTrace();
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int cpu = 0; cpu < 4; ++cpu) {
        threads.emplace_back([&, cpu] {
            for (int i = 0; i < perCpu; ++i)
                succeeded += m->writeMsr(cpu, MSR_C001_0015, uint64_t(i)) ? 1 : 0;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(succeeded.load(), 2 * perCpu);
    std::vector<sim::TraceEntry> trace = m->trace();
    // The failed writes are traced as well, so all 4000 are expected.
    ASSERT_EQ(trace.size(), size_t(4 * perCpu));
    // The next value due from each CPU. Every thread writes 0, 1, 2 and so on, so a lost, doubled
    // or swapped entry shows, while the CPUs may interleave freely.
    std::vector<uint64_t> next(4, 0);
    for (const sim::TraceEntry& entry : trace) {
        // The CPU number is used as an index on the next line, so a negative one has to end the
        // test first.
        ASSERT_GE(entry.cpu, 0);
        EXPECT_EQ(entry.value, next[size_t(entry.cpu)]++) << "CPU " << entry.cpu;
    }

    // Two threads on two CPUs take turns: the merged trace alternates.
    m->clearFaults();
    m->clearTrace();
    std::atomic<int> turn{0};
    const int turns = 100;
    // Player 0 takes the even turns and player 1 the odd ones, each writing the turn's number on
    // its own CPU.
    auto player = [&](int me) {
        for (int k = me; k < turns; k += 2) {
            while (turn.load() != k)
                std::this_thread::yield();
            m->writeMsr(me, MSR_C001_0015, uint64_t(k));
            // The turn is passed on only after the write has returned, so write k is over before
            // write k + 1 begins and the trace has just one correct order.
            turn = k + 1;
        }
    };
    std::thread first(player, 0), second(player, 1);
    first.join();
    second.join();
    trace = m->trace();
    ASSERT_EQ(trace.size(), size_t(turns));
    for (int k = 0; k < turns; ++k) {
        EXPECT_EQ(trace[size_t(k)].cpu, k % 2);
        EXPECT_EQ(trace[size_t(k)].value, uint64_t(k));
    }
}

// The window reads every core while the workers run: a read of a CPU that another thread is
// in the middle of an access of is answered from the registers as they stand, without
// waiting for that access.
class BusyCpuReads : public ::testing::TestWithParam<const char*>
{
};

TEST_P(BusyCpuReads, DoNotWaitForTheAccessInProgress)
{
    sim::ScopedMachine m{QString(GetParam())};
    uint64_t status = 0;
    // Read while the CPU is free, for comparison with what is read while it is held.
    ASSERT_TRUE(m->readMsr(1, MSR_C001_0071, status));
    std::promise<void> held;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread worker([&] {
        // Stands in for an access in progress: CPU 1 stays locked from here until the test
        // releases the thread.
        std::unique_lock<sim::FairMutex> busy = m->lockCpu(1);
        held.set_value();
        released.wait();
    });
    // The reads may start only once the lock is really held; otherwise they could finish before it
    // and prove nothing.
    held.get_future().wait();
    struct Reads
    {
        bool status = false;
        bool absent = true;
        uint64_t statusValue = 0;
        uint64_t aperf[2] = {0, 0};
    };
    // std::launch::async forces a thread of its own. A deferred call would not start by itself,
    // and wait_for would never report it ready.
    std::future<Reads> reads = std::async(std::launch::async, [&] {
        Reads r;
        r.status = m->readMsr(1, MSR_C001_0071, r.statusValue);
        uint64_t ignored = 0;
        // An absent register has to be refused without waiting too.
        r.absent = !m->readMsr(1, MSR_ABSENT, ignored);
        m->readMsr(1, MSR_APERF, r.aperf[0]);
        // Leaves the counter time to advance between the two reads.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m->readMsr(1, MSR_APERF, r.aperf[1]);
        return r;
    });
    const bool answered = reads.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Released and joined before the assertion: a failed ASSERT returns at once, and destroying a
    // thread that is still joinable ends the program. The release also lets reads that did wait
    // come to an end.
    release.set_value();
    worker.join();
    ASSERT_TRUE(answered) << "the reads waited for the CPU's lock";
    const Reads r = reads.get();
    EXPECT_TRUE(r.status);
    EXPECT_EQ(r.statusValue, status);
    EXPECT_TRUE(r.absent);
    EXPECT_GT(r.aperf[1], r.aperf[0]) << "the counter runs on while its CPU is busy";
}

// Every core reads its node's registers on every access; they are read without a lock while
// registers are added, and a node holds every dword of its eight functions.
TEST(MachineConcurrency, NodeRegistersAreReadWhileEveryDwordOfTheNodeIsFilled)
{
    sim::ScopedMachine m(QString("vesk"));
    // The register the reader watches. The fill below leaves it out, so any other value seen is a
    // misread caused by the registers being added.
    m->pokeNode(0, F4, 0x15C, 0x1234);
    std::atomic<bool> adding{true};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (adding.load()) {
            if (m->peekNode(0, F4, 0x15C) != 0x1234)
                ++wrong;
        }
    });
    // Fills 8 functions of 1024 dwords each, all but the watched one. Each value names its own
    // place: function 3, offset DCh holds 000300DCh.
    for (int function = 0; function < 8; ++function)
        for (uint32_t offset = 0; offset < 0x1000; offset += 4)
            if (function != F4 || offset != 0x15C)
                m->pokeNode(0, function, uint16_t(offset), (uint32_t(function) << 16) | offset);
    adding = false;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    // A second pass once the node is full: because each value tells where it belongs, a register
    // lost or mixed up with another while the store grew is found.
    int misread = 0;
    for (int function = 0; function < 8; ++function)
        for (uint32_t offset = 0; offset < 0x1000; offset += 4)
            if (!(function == F4 && offset == 0x15C)
                && m->peekNode(0, function, uint16_t(offset)) != ((uint32_t(function) << 16) | offset))
                ++misread;
    EXPECT_EQ(misread, 0);
}

// The preset's name becomes the end of the test's name, so it may hold only letters, digits and
// underscores, and no preset may be listed twice.
INSTANTIATE_TEST_SUITE_P(EveryFamilyModel, BusyCpuReads, ::testing::Values("vesk", "sorn", "pirk", "cadi", "mure"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// MSRs added and removed on one CPU (as tests and start-up do) while another thread reads.
TEST(MachineConcurrency, RegistersComeAndGoWhileOthersAreRead)
{
    sim::ScopedMachine m(QString("vesk"));
    m->pokeMsr(0, MSR_C001_0015, 0x1234);
    std::atomic<bool> adding{true};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (adding.load()) {
            uint64_t value = 0;
            // This form of peekMsr tells whether the register exists, so the reader notices both a
            // wrong value and a register that vanishes for a moment.
            if (!m->peekMsr(0, MSR_C001_0015, value) || value != 0x1234)
                ++wrong;
        }
    });
    const uint32_t first = 0x00010000;
    for (uint32_t i = 0; i < 300; ++i) {
        // Each register holds its own index and the odd ones are removed again at once: 10 stays
        // and reads 10, 11 is gone.
        m->pokeMsr(0, first + i, i);
        if (i % 2)
            m->removeMsr(0, first + i);
    }
    adding = false;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    uint64_t value = 0;
    EXPECT_TRUE(m->peekMsr(0, first + 10, value));
    EXPECT_EQ(value, 10u);
    EXPECT_FALSE(m->peekMsr(0, first + 11, value));
    EXPECT_FALSE(m->writeMsr(0, first + 11, 5)) << "a removed register stays absent to a write";
    // Unlike a write, a poke creates the register, also one that was removed before.
    m->pokeMsr(0, first + 11, 77);
    EXPECT_TRUE(m->peekMsr(0, first + 11, value));
    EXPECT_EQ(value, 77u);
}

// A fixture that makes its next machine before it drops the last one ends the scopes out of
// order: the newest live machine stays installed, and once every scope has ended the machine
// of before is back.
TEST(ScopedMachine, ScopesEndingOutOfOrderLeaveTheNewestInstalled)
{
    sim::ScopedMachine outer(QString("vesk"));
    std::unique_ptr<sim::ScopedMachine> first(new sim::ScopedMachine(QString("pirk")));
    std::unique_ptr<sim::ScopedMachine> second(new sim::ScopedMachine(QString("sorn")));
    // Ends the older of the two scopes first. The newer machine is the installed one and must stay
    // so.
    first.reset();
    EXPECT_EQ(&sim::Machine::installed(), &**second);
    std::unique_ptr<sim::ScopedMachine> third(new sim::ScopedMachine(QString("taly")));
    // Again the older scope ends while a newer one lives, this time after the machine beneath it
    // has already gone.
    second.reset();
    EXPECT_EQ(&sim::Machine::installed(), &**third);
    third.reset();
    // The last scope must lead back to the outer machine and not to one of those already
    // destroyed.
    EXPECT_EQ(&sim::Machine::installed(), &*outer);
}

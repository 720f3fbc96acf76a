/*
 * Runs the register backup for Vesk against a simulated machine and checks what it saves, what it
 * writes back and in which order. Each test builds a SimSystem, gets the backup through
 * makeBackup() and calls backup() while the machine holds the state to keep; most then disturb or
 * clear something and call restore(). Results are judged by register values from savedRegisters(),
 * by the access trace or by the debug log. The trace accumulates, so a test clears it just before
 * the step whose accesses it examines.
 */
#include "tests/transition/SimSystem.h"

#include "tests/transition/CapturedLog.h"

#include "app/FamilyFactory.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateVesk.h"
#include "transition/CorePStateTransitionerVesk.h"
#include "transition/RegisterBackupVesk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t C001_0015 = 0xC0010015u;
constexpr uint32_t C001_0062 = 0xC0010062u;
constexpr uint32_t C001_0063 = 0xC0010063u;
// First of a run of consecutive registers: the tests reach C0010065 to C0010067 as this plus 1 to
// 3.
constexpr uint32_t C001_0064 = 0xC0010064u;
constexpr uint32_t C001_0068 = 0xC0010068u;

// Every register the Vesk backup saves, read through the hooked machine (so the status
// registers show a settled state, as the processor would report it).
std::map<std::string, uint64_t> savedRegisters(sim::Machine& machine)
{
    std::map<std::string, uint64_t> values;
    for (int cpu = 0; cpu < machine.cpuCount(); ++cpu) {
        // C0010062 is left out on purpose: it takes the P-state request, while the state reached
        // is compared through C0010063.
        for (uint32_t msr : {C001_0015, C001_0063, C001_0064, C001_0064 + 1, C001_0064 + 2, C001_0064 + 3, C001_0068}) {
            uint64_t value = 0;
            machine.readMsr(cpu, msr, value);
            values["cpu" + std::to_string(cpu) + " msr " + std::to_string(msr)] = value;
        }
    }
    for (int node = 0; node < machine.nodeCount(); ++node) {
        values["node" + std::to_string(node) + " A0"] = machine.peekNode(node, 3, 0xA0);
        values["node" + std::to_string(node) + " D8"] = machine.peekNode(node, 3, 0xD8);
        values["node" + std::to_string(node) + " DC"] = machine.peekNode(node, 3, 0xDC);
        values["node" + std::to_string(node) + " 15C"] = machine.peekNode(node, 4, 0x15C);
    }
    return values;
}

// The accesses of the trace without their values: "cpu3 W msr C0010064", "node1 R pci 4:15C".
std::vector<std::string> accessOrder(const sim::Machine& machine)
{
    std::vector<std::string> lines;
    for (const sim::TraceEntry& e : machine.trace()) {
        char text[64];
        const char* rw = e.write ? "W" : "R";
        // Only MSR and PCI accesses have a place in the expected order; entries of other spaces
        // are skipped. The mask keeps the low 12 bits of a PCI register, enough for offsets such
        // as 15C.
        if (e.space == sim::Space::Msr)
            std::snprintf(text, sizeof text, "cpu%d %s msr %08X", e.cpu, rw, e.reg);
        else if (e.space == sim::Space::Pci)
            std::snprintf(text, sizeof text, "node%d %s pci %d:%X", e.node, rw, e.function, e.reg & 0xFFF);
        else
            continue;
        lines.push_back(text);
    }
    return lines;
}

// The caller owns the returned object; every test puts it in a unique_ptr at once. The accessor is
// passed twice, first as the system to choose the family for and then as the creation parameter.
RegisterBackup* makeBackup(SimSystem& system)
{
    return FamilyFactory<RegisterBackup, SystemAccessor>::createForSystem(system.accessor(), system.accessor());
}

} // namespace

TEST(RegisterBackupVesk, RestoreBringsBackEverySavedRegisterAfterARun)
{
    SimSystem system;
    // Request and status are set to the same state, so that the machine is consistent before the
    // starting values are taken.
    system.machine().pokeMsr(2, C001_0062, 2);
    system.machine().pokeMsr(2, C001_0063, 2);  // CPU 2 starts in P2
    const std::map<std::string, uint64_t> start = savedRegisters(system.machine());
    std::unique_ptr<RegisterBackup> backup(makeBackup(system));
    // Stops the test if the factory chose another class or returned null, before the pointer is
    // used.
    ASSERT_NE(dynamic_cast<RegisterBackupVesk*>(backup.get()), nullptr);
    backup->backup();

    // A run changes P-states; an editor changes the tables and the NB registers.
    CorePStateTransitionerVesk driver(&system.accessor(), CorePStateTransitionerVesk::PStateControl);
    for (int cpu = 0; cpu < 4; ++cpu)
        driver.transition(system.pstate(cpu, 4), false);
    system.machine().pokeMsr(1, C001_0064 + 3, 0x8000001111111111ull);
    system.machine().pokeMsr(0, C001_0015, 0x0000000003000010ull);
    system.machine().pokeNode(0, 3, 0xDC, 0x300);
    system.machine().pokeNode(0, 3, 0xA0, 0x1);
    system.machine().pokeNode(0, 4, 0x15C, 0x80000005u);
    // Without a real difference here the final comparison would pass even if restore() did
    // nothing.
    ASSERT_NE(savedRegisters(system.machine()), start);

    backup->restore();
    EXPECT_EQ(savedRegisters(system.machine()), start);
}

TEST(RegisterBackupVesk, BoostLockSetSinceStartIsClearedBeforeTheSavedValue)
{
    SimSystem system;
    std::unique_ptr<RegisterBackup> backup(makeBackup(system));
    backup->backup();
    // The same value as the saved 4 but with bit 31 set. Restoring must first write the current
    // value without that bit, 0x80000004 to 4, and then the saved value, which is also 4; hence
    // two equal writes below.
    system.machine().pokeNode(0, 4, 0x15C, 0x80000004u);
    system.machine().clearTrace();
    backup->restore();
    std::vector<std::string> writes;
    for (const std::string& line : system.traceLines()) {
        // Matching at position 0 keeps writes only; the read of the same register starts with R.
        if (line.rfind("W pci 4:15C", 0) == 0)
            writes.push_back(line);
    }
    EXPECT_EQ(writes, (std::vector<std::string>{"W pci 4:15C = 4", "W pci 4:15C = 4"}));
}

TEST(RegisterBackupVesk, NothingIsWrittenThatWasNeverRead)
{
    SimSystem system;
    // The two MSR reads fail on CPU 1 only and the PCI read on node 0, so the other CPUs still
    // have complete backups.
    system.machine().addFault(sim::Fault::msr(C001_0064 + 2, sim::Access::Read, 1));
    system.machine().addFault(sim::Fault::msr(C001_0063, sim::Access::Read, 1));
    system.machine().addFault(sim::Fault::pci(0, 3, 0xD8, sim::Access::Read));
    std::unique_ptr<RegisterBackup> backup(makeBackup(system));
    backup->backup();
    // With the faults gone, a write missing from the trace comes from what backup() could not
    // save, not from a register that still fails.
    system.machine().clearFaults();
    system.machine().clearTrace();
    backup->restore();
    for (const std::string& line : system.traceLines())
        EXPECT_EQ(line.find("W pci 3:D8"), std::string::npos) << line;
    // CPU 1's C001_0066 was never read: it is not written for it. Nor was its P-state: the core
    // is asked for the enabled one it runs instead, as every other core for its own.
    size_t requests = 0;
    for (const std::string& line : system.traceLines(1)) {
        EXPECT_EQ(line.find("W msr C0010066"), std::string::npos) << line;
        // The value is printed in hex without leading zeros, so this prefix matches a request for
        // state 0 and no other state. The comparison adds 1 for each such line.
        requests += line.rfind("W msr C0010062 = 0", 0) == 0;
    }
    EXPECT_EQ(requests, 1u);
}

TEST(RegisterBackupVesk, WithoutBoostNoBoostRegistersAreSaved)
{
    // Model 9 instead of 0x0A, with the same four CPUs, is what makes this a processor without
    // boost.
    SimSystem system(SimSystem::veskProfile(4, 0x09));
    std::unique_ptr<RegisterBackup> backup(makeBackup(system));
    // Drops whatever creating the backup accessed; only the accesses of backup() itself are
    // examined.
    system.machine().clearTrace();
    backup->backup();
    for (const std::string& line : system.traceLines()) {
        EXPECT_EQ(line.find("15C"), std::string::npos) << line;
        EXPECT_EQ(line.find("C0010015"), std::string::npos) << line;
    }
}

// Two packages of two nodes each: the backup logs every node with its registers, then every
// CPU with its MSRs; the restore writes every CPU's MSRs, then the boost register of every
// node, then the other node registers, node by node, and then asks every CPU for its P-state.
TEST(RegisterBackupVesk, TwoPackagesAreBackedUpAndRestoredNodeByNodeAfterTheCPUs)
{
    SimSystem system("vesk-2node");
    // The log names a CPU by its APIC ID, the trace by its index. The IDs skip 12 to 15 between
    // the packages, so index 12 is APIC ID 16.
    const std::vector<int> apicIds = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                      16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
    const int nodes = 4;
    std::unique_ptr<RegisterBackup> backup(makeBackup(system));
    {
        // The inner block ends the capture before restore() runs.
        CapturedDebugLog log;
        backup->backup();
        std::vector<std::string> expected;
        for (int node = 0; node < nodes; ++node) {
            expected.push_back("Backing up node " + std::to_string(node));
            for (const char* reg : {"0x3 0xa0", "0x3 0xd8", "0x3 0xdc", "0x4 0x15c"})
                expected.push_back(std::string("Backing up ") + reg);
        }
        for (int apicId : apicIds) {
            expected.push_back("Backing up CPU " + std::to_string(apicId));
            // C0010015 is saved last here but is the first register restored for each CPU.
            for (const char* msr : {"0xc0010064", "0xc0010065", "0xc0010066", "0xc0010067", "0xc0010068", "0xc0010015"})
                expected.push_back(std::string("Backing up ") + msr);
        }
        EXPECT_EQ(log.lines(), expected);
    }

    system.machine().clearTrace();
    backup->restore();
    std::vector<std::string> expected;
    for (size_t cpu = 0; cpu < apicIds.size(); ++cpu) {
        const std::string prefix = "cpu" + std::to_string(cpu) + " ";
        for (const char* msr : {"W msr C0010015", "W msr C0010064", "W msr C0010065", "W msr C0010066",
                                "W msr C0010067", "W msr C0010068"})
            expected.push_back(prefix + msr);
    }
    for (int node = 0; node < nodes; ++node) {
        // The read comes first because restoring has to look at the current lock bit. It is clear
        // here, so a single write follows, unlike the two in the boost lock test.
        expected.push_back("node" + std::to_string(node) + " R pci 4:15C");
        expected.push_back("node" + std::to_string(node) + " W pci 4:15C");
    }
    for (int node = 0; node < nodes; ++node) {
        for (const char* reg : {"W pci 3:A0", "W pci 3:D8", "W pci 3:DC"})
            expected.push_back("node" + std::to_string(node) + " " + reg);
    }
    // Every access up to the last node register; from there the requests' writes only.
    std::vector<std::string> accesses = accessOrder(system.machine());
    // The expected part is 24 CPUs with 6 writes, 4 nodes with 2 boost accesses and 4 nodes with 3
    // writes: 144 + 8 + 12 = 164 entries. Taking the smaller size keeps the iterator within a
    // shorter trace, which then fails the comparison instead of running past the end.
    const auto requests = accesses.begin() + static_cast<std::ptrdiff_t>(std::min(expected.size(), accesses.size()));
    std::vector<std::string> requestWrites;
    for (auto line = requests; line != accesses.end(); ++line)
        if (line->find(" W ") != std::string::npos)
            requestWrites.push_back(*line);
    // Erasing invalidates the iterator, so the request writes had to be copied out before this.
    accesses.erase(requests, accesses.end());
    EXPECT_EQ(accesses, expected);
    std::vector<std::string> expectedRequests;
    // One request per CPU, in index order; a repeated request would fail the test too.
    for (size_t cpu = 0; cpu < apicIds.size(); ++cpu)
        expectedRequests.push_back("cpu" + std::to_string(cpu) + " W msr C0010062");
    EXPECT_EQ(requestWrites, expectedRequests);
}

#include "tests/transition/SimSystem.h"

#include "app/FamilyFactory.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateVesk.h"
#include "transition/CorePStateTransitionerVesk.h"
#include "transition/RegisterBackupVesk.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

constexpr uint32_t C001_0015 = 0xC0010015u;
constexpr uint32_t C001_0062 = 0xC0010062u;
constexpr uint32_t C001_0063 = 0xC0010063u;
constexpr uint32_t C001_0064 = 0xC0010064u;
constexpr uint32_t C001_0068 = 0xC0010068u;

// Every register the Vesk backup saves, read through the hooked machine (so the status
// registers show a settled state, as the processor would report it).
std::map<std::string, uint64_t> savedRegisters(sim::Machine& machine)
{
    std::map<std::string, uint64_t> values;
    for (int cpu = 0; cpu < machine.cpuCount(); ++cpu) {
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

RegisterBackup* makeBackup(SimSystem& system)
{
    return FamilyFactory<RegisterBackup, SystemAccessor>::createForSystem(system.accessor(), system.accessor());
}

} // namespace

TEST(RegisterBackupVesk, RestoreBringsBackEverySavedRegisterAfterARun)
{
    SimSystem system;
    system.machine().pokeMsr(2, C001_0062, 2);
    system.machine().pokeMsr(2, C001_0063, 2);  // CPU 2 starts in P2
    const std::map<std::string, uint64_t> start = savedRegisters(system.machine());
    std::unique_ptr<RegisterBackup> backup(makeBackup(system));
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
    ASSERT_NE(savedRegisters(system.machine()), start);

    backup->restore();
    EXPECT_EQ(savedRegisters(system.machine()), start);
}

TEST(RegisterBackupVesk, BoostLockSetSinceStartIsClearedBeforeTheSavedValue)
{
    SimSystem system;
    std::unique_ptr<RegisterBackup> backup(makeBackup(system));
    backup->backup();
    system.machine().pokeNode(0, 4, 0x15C, 0x80000004u);
    system.machine().clearTrace();
    backup->restore();
    std::vector<std::string> writes;
    for (const std::string& line : system.traceLines()) {
        if (line.rfind("W pci 4:15C", 0) == 0)
            writes.push_back(line);
    }
    EXPECT_EQ(writes, (std::vector<std::string>{"W pci 4:15C = 4", "W pci 4:15C = 4"}));
}

TEST(RegisterBackupVesk, NothingIsWrittenThatWasNeverRead)
{
    SimSystem system;
    system.machine().addFault(sim::Fault::msr(C001_0064 + 2, sim::Access::Read, 1));
    system.machine().addFault(sim::Fault::msr(C001_0063, sim::Access::Read, 1));
    system.machine().addFault(sim::Fault::pci(0, 3, 0xD8, sim::Access::Read));
    std::unique_ptr<RegisterBackup> backup(makeBackup(system));
    backup->backup();
    system.machine().clearFaults();
    system.machine().clearTrace();
    backup->restore();
    for (const std::string& line : system.traceLines())
        EXPECT_EQ(line.find("W pci 3:D8"), std::string::npos) << line;
    // CPU 1's C001_0066 and P-state were never read: neither is written for it.
    for (const std::string& line : system.traceLines(1)) {
        EXPECT_EQ(line.find("W msr C0010066"), std::string::npos) << line;
        EXPECT_EQ(line.find("W msr C0010062"), std::string::npos) << line;
    }
    size_t requests = 0;
    for (const std::string& line : system.traceLines())
        requests += line.rfind("W msr C0010062", 0) == 0;
    EXPECT_EQ(requests, 3u);
}

TEST(RegisterBackupVesk, WithoutBoostNoBoostRegistersAreSaved)
{
    SimSystem system(SimSystem::veskProfile(4, 0x09));
    std::unique_ptr<RegisterBackup> backup(makeBackup(system));
    system.machine().clearTrace();
    backup->backup();
    for (const std::string& line : system.traceLines()) {
        EXPECT_EQ(line.find("15C"), std::string::npos) << line;
        EXPECT_EQ(line.find("C0010015"), std::string::npos) << line;
    }
}

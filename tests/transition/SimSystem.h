#ifndef VANTREL_TESTS_TRANSITION_SIMSYSTEM_H
#define VANTREL_TESTS_TRANSITION_SIMSYSTEM_H

// A simulated Vesk machine with the platform objects the transition engine runs on, built
// as start-up builds them, and the family objects made through the registries.

#include "platform/sim/Machine.h"
#include "platform/sim/VeskModel.h"
#include "pstates/CorePStateTable.h"
#include "tests/support/SimulatedPlatform.h"

#include <memory>
#include <string>
#include <vector>

class CPU;
class CPUTopology;
class CorePStateVesk;
class PCI;
class SystemAccessor;

class SimSystem
{
public:
    explicit SimSystem(const sim::Profile& profile);
    explicit SimSystem(const QString& preset = "vesk");
    ~SimSystem();

    // The vesk preset, optionally as another model (revision) or with more CPUs.
    static sim::Profile veskProfile(int cpuCount = 4, int model = 0x0A);

    sim::Machine& machine() { return m_platform.machine(); }
    sim::VeskModel& model();
    SystemAccessor& accessor() { return m_platform.accessor(); }
    CPUTopology& topology() { return m_platform.topology(); }
    const CPU* cpu(int index) const;

    // The tables of every CPU from the P-state MSRs (Pb0, P0-P3 on the vesk preset).
    CorePStateTable::CorePStateTableList& tables();
    CorePStateVesk& pstate(int cpu, int tableIndex);

    // One line per traced access since the last clear: "R msr C0010063 = 1", "W pci 3:DC = 200",
    // "W ioctl FFF0285C = <control word, VID word>" (the Brix FID/VID request).
    // With cpu >= 0 only the MSR accesses executed on that CPU.
    std::vector<std::string> traceLines(int cpu = -1) const;

private:
    SimulatedPlatform m_platform;
    std::unique_ptr<CorePStateTable::CorePStateTableList> m_tables;
};

#endif

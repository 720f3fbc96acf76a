#ifndef VANTREL_TESTS_PSTATES_VESKTESTSYSTEM_H
#define VANTREL_TESTS_PSTATES_VESKTESTSYSTEM_H

#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"
#include "tests/support/SimulatedPlatform.h"

#include <cstdint>
#include <memory>
#include <string>

class CPU;
class CPUTopology;
class PCI;
class SystemAccessor;

// A simulated machine with the platform objects the P-state model runs on: the topology,
// the driver-backed PCI accessor and a filled SystemAccessor, built as start-up builds them.
class VeskTestSystem
{
public:
    // P-state MSR values of the vesk preset: Pb0, P0, P1, P2, P3.
    static constexpr uint64_t PB0 = 0x8000004B3E001812ull;
    static constexpr uint64_t P0 = 0x8000004B3E00200Cull;
    static constexpr uint64_t P1 = 0x800000323E003405ull;
    static constexpr uint64_t P2 = 0x800000323E004400ull;
    static constexpr uint64_t P3 = 0x800000323E005840ull;

    // The vesk machine as the P-state model needs it, written out in full so the tests
    // state every register they rely on: one package, one node, four cores of model 0Ah,
    // one boosted state, COFVID limits, NB FID, "PState Max Value" and fused registers.
    static sim::Profile veskProfile(int cpuCount = 4);
    // The same with generated _PSS and XPSS objects.
    static sim::Profile veskAcpiProfile(int cpuCount = 4);

    explicit VeskTestSystem(const sim::Profile& profile);
    ~VeskTestSystem();

    sim::Machine& machine() { return m_platform.machine(); }
    SystemAccessor& accessor() { return m_platform.accessor(); }
    const CPU* cpu(int index) const;
    CPUTopology& topology() { return m_platform.topology(); }

    // The directory of this test program's sources (golden files, fixtures).
    static std::string sourceDir();

private:
    SimulatedPlatform m_platform;
};

#endif

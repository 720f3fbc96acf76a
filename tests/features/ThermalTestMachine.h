#ifndef VANTREL_TESTS_FEATURES_THERMALTESTMACHINE_H
#define VANTREL_TESTS_FEATURES_THERMALTESTMACHINE_H

// A simulated machine of a chosen family for the thermal views: the vesk profile with the
// family's CPUID signature (and, on Sorn and Pirk, the local HTC register), the platform
// built over it, and the views of one node made through the family registries.

#include "features/HTC.h"
#include "features/STC.h"
#include "features/Temperature.h"
#include "lowlevel/CPUFeatures.h"
#include "platform/sim/Profile.h"
#include "tests/support/SimulatedPlatform.h"

#include <memory>
#include <vector>

class Node;

namespace thermaltest {

sim::Profile familyProfile(CPUFeatures::Family family);
const char* familyName(CPUFeatures::Family family);

class ThermalTestMachine
{
public:
    explicit ThermalTestMachine(CPUFeatures::Family family);
    ThermalTestMachine(const sim::Profile& profile, CPUFeatures::Family family);

    sim::Machine& machine() const { return platform.machine(); }
    const Node* node(int id) const;

    std::unique_ptr<HTC> htc(int nodeId = 0) const;
    std::unique_ptr<STC> stc(int nodeId = 0) const;
    std::unique_ptr<Temperature> temperature(int nodeId = 0) const;

    uint32_t reg(uint16_t offset, int nodeId = 0) const;
    void setReg(uint16_t offset, uint32_t value, int nodeId = 0) const;
    // Node register accesses since the last clear: (write, offset) pairs, extended included.
    struct Access { bool write; int node; int device; int function; uint32_t offset; uint32_t value; };
    std::vector<Access> accesses() const;
    void clearAccesses() const;

    CPUFeatures::Family family;
    SimulatedPlatform platform;
};

} // namespace thermaltest

#endif

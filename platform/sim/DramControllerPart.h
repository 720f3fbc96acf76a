#ifndef PLATFORM_SIM_DRAMCONTROLLERPART_H
#define PLATFORM_SIM_DRAMCONTROLLERPART_H

#include "platform/sim/FamilyModelPart.h"

#include <cstdint>
#include <map>

namespace sim {

// The DRAM-controller banking of the model "mure": D18F2x2E0 reaches controller 0's copy
// (the register file, profile key `F2x2E0`) while D18F1x10C[0] is clear and controller 1's
// (behaviour key "dct1F2x2E0", per node; 0 when absent) while it is set. A node without
// D18F2x2E0 has no second copy either.
class DramControllerPart : public FamilyModelPart
{
public:
    static constexpr int FUNCTION1 = 1;
    static constexpr int FUNCTION2 = 2;
    static constexpr uint16_t D18F1x10C = 0x10C;
    static constexpr uint16_t D18F2x2E0 = 0x2E0;
    static constexpr uint32_t DCT_SELECT_BIT = 0; // D18F1x10C[0]

    explicit DramControllerPart(const Profile& profile);

    void attach(Machine& machine) override;
    Hook readPci(Machine& machine, int node, int function, uint16_t offset, uint32_t& value) override;
    Hook writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t value) override;

    // Test controls: a node's copy of controller 1's D18F2x2E0; call them while no access runs.
    uint32_t controller1(int node = 0) const;
    void setController1(uint32_t value, int node = 0);

private:
    bool controller1Selected(Machine& machine, int node) const;

    uint32_t m_initial;
    std::map<int, uint32_t> m_controller1; // by node; touched under that node's lock only
};

} // namespace sim

#endif

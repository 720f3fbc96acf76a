#ifndef PLATFORM_SIM_DRAMCONTROLLERPART_H
#define PLATFORM_SIM_DRAMCONTROLLERPART_H

#include "platform/sim/FamilyModelPart.h"

#include <atomic>
#include <cstdint>

namespace sim {

// The two DRAM controllers of the model "mure": D18F2x2E0 (memory P-state control and
// status) exists once per controller, and D18F1x10C[0] selects which copy function 2 shows.
// Controller 0's copy is the register file's own; controller 1's copy lives here, from the
// behaviour key "dct1F2x2E0" (default: controller 0's start value).
class DramControllerPart : public FamilyModelPart
{
public:
    static constexpr int FUNCTION1 = 1;
    static constexpr int FUNCTION2 = 2;
    static constexpr uint16_t D18F1x10C = 0x10C;
    static constexpr uint16_t D18F2x2E0 = 0x2E0;
    static constexpr uint32_t D18F1x10C_DCT_SELECT_BIT = 0;
    static constexpr int BUS = 0;
    static constexpr int FIRST_DEVICE = 0x18;

    explicit DramControllerPart(const Profile& profile);

    void attach(Machine& machine) override;
    Hook readPci(Machine& machine, int node, int function, uint16_t offset, uint32_t& value) override;
    Hook writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t value) override;

    // Test controls: controller 1's copy of D18F2x2E0.
    uint32_t controller1() const { return m_controller1.load(); }
    void setController1(uint32_t value) { m_controller1 = value; }

private:
    bool controller1Selected(Machine& machine, int node) const;

    bool m_configured = false;
    std::atomic<uint32_t> m_controller1{0};
};

} // namespace sim

#endif

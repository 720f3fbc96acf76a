#ifndef PLATFORM_SIM_TALYMODEL_H
#define PLATFORM_SIM_TALYMODEL_H

#include "platform/sim/FamilyModel.h"

#include <cstdint>

namespace sim {

// Taly (family 11h) behaviour: the start state and the NB_CFG bit 33 gate of the fused
// P-state registers. While no CPU of a node has NB_CFG (C001_001F) bit 33 set, the node's
// D18F4x1E0-D18F4x1FC read as 0 and ignore writes, so code that forgets to open the gate
// sees disabled P-states. Core P-state requests are not modelled here.
//
// Profile "behaviour" keys: "startPState" (default 0).
class TalyModel : public FamilyModel
{
public:
    static constexpr uint32_t MSR_C001_001F = 0xC001001Fu;  // NB_CFG
    static constexpr unsigned NBCFG_FUSED_ACCESS_BIT = 33;
    static constexpr uint32_t MSR_C001_0063 = 0xC0010063u;
    static constexpr uint32_t MSR_C001_0064 = 0xC0010064u;
    static constexpr uint32_t MSR_C001_0070 = 0xC0010070u;
    static constexpr uint32_t MSR_C001_0071 = 0xC0010071u;
    static constexpr int PSTATE_REGISTERS = 8;
    static constexpr int NB_FUNCTION4 = 4;
    static constexpr uint16_t D18F4x1E0 = 0x1E0;
    static constexpr uint16_t D18F4x1FC = 0x1FC;

    TalyModel() = default;
    explicit TalyModel(const Profile& profile);

    void attach(Machine& machine) override;
    Hook readPci(Machine& machine, int node, int function, uint16_t offset, uint32_t& value) override;
    Hook writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t value) override;

    // Whether a CPU of the node has NB_CFG bit 33 set. CPUs are spread evenly over the
    // nodes in operating-system order, as the presets lay them out.
    static bool fusedRegistersVisible(Machine& machine, int node);

protected:
    // Puts the core into P-state register `hardware`: C001_0063 holds the number, the low
    // halves of C001_0070 and C001_0071 the register's COF/VID fields and [18:16] the number.
    static void applyState(Machine& machine, int cpu, int hardware);

private:
    static bool isFusedRegister(int function, uint16_t offset);

    int m_startPState = 0;
};

} // namespace sim

#endif

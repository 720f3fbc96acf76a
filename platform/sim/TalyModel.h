#ifndef PLATFORM_SIM_TALYMODEL_H
#define PLATFORM_SIM_TALYMODEL_H

#include "platform/sim/PStateModel.h"

#include <cstdint>

namespace sim {

// Taly (family 11h) behaviour: the start state and the NB_CFG bit 33 gate of the fused
// P-state registers. While no CPU of a node has NB_CFG (C001_001F) bit 33 set, the node's
// D18F4x1E0-D18F4x1FC read as 0 and ignore writes, so code that forgets to open the gate
// sees disabled P-states. Core P-state requests as every P-state model has them; Taly has no
// boosted states.
class TalyModel : public PStateModel
{
public:
    static constexpr uint32_t MSR_C001_001F = 0xC001001Fu;  // NB_CFG
    static constexpr unsigned NBCFG_FUSED_ACCESS_BIT = 33;
    static constexpr int NB_FUNCTION4 = 4;
    static constexpr uint16_t D18F4x1E0 = 0x1E0;
    static constexpr uint16_t D18F4x1FC = 0x1FC;

    explicit TalyModel(const Profile& profile);

    int boostedCount(Machine& machine, int node) const override;
    // (FID + 8) x 100 >> DID.
    uint32_t frequencyOf(Machine& machine, int cpu, uint64_t fields) const override;
    Hook readPci(Machine& machine, int node, int function, uint16_t offset, uint32_t& value) override;
    Hook writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t value) override;

    // Whether a CPU of the node has NB_CFG bit 33 set. CPUs are spread evenly over the
    // nodes in operating-system order, as the presets lay them out.
    static bool fusedRegistersVisible(Machine& machine, int node);

private:
    static bool isFusedRegister(int function, uint16_t offset);
};

} // namespace sim

#endif

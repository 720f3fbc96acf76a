#ifndef PLATFORM_SIM_SORNPIRKMODEL_H
#define PLATFORM_SIM_SORNPIRKMODEL_H

#include "platform/sim/PStateModel.h"

namespace sim {

// The Sorn and Pirk (and Pirk2) processors, models "sorn" and "pirk". The fused P-state copies
// D18F4x1E0-D18F4x1FC read as 0 and ignore writes while D18F3x8C[1] of their node is clear.
// Pirk2 (family 14h, model 10h and up) has no boosted states, whatever D18F4x15C holds.
// A request for software P0 boosts only while the core's ForceThrottle bit D18F4x15C[8 + core
// id] is clear and its ForceBoost bit [16 + core id] is set (or "boostOnP0" is on). The COF/VID
// fields are DID (Pirk: DidLsd) [3:0], FID (Pirk: DidMsd) [8:4] and VID [15:9].
// While D18F6x90[20] (NbPsLock) is set, writes leave D18F6x90[30] and [14:8] as they are.
class SornPirkModel : public PStateModel
{
public:
    static constexpr uint16_t D18F3x8C = 0x8C;
    static constexpr uint32_t FUSED_ACCESS_BIT = 1u << 1;  // D18F3x8C [1]
    static constexpr uint16_t D18F4x1E0 = 0x1E0;           // first fused copy
    static constexpr uint16_t D18F4x1FC = 0x1FC;           // last fused copy
    static constexpr uint16_t D18F6x90 = 0x90;             // NB P-state control
    static constexpr uint32_t NB_PS_LOCK_BIT = 1u << 20;   // D18F6x90 [20]
    static constexpr uint32_t NB_LOCKED_FIELDS = (1u << 30) | (0x7Fu << 8); // NbPsCtrlDis, NBP1 VID

    SornPirkModel(const QString& name, const Profile& profile);

    static constexpr unsigned FORCEBOOST_SHIFT = 16;       // D18F4x15C [16 + core id]
    static constexpr unsigned FORCETHROTTLE_SHIFT = 8;     // D18F4x15C [8 + core id]

    int boostedCount(Machine& machine, int node) const override;
    bool boostsOnP0(Machine& machine, int cpu) const override;
    // Sorn: (FID + 16, or + 32 with D18F4x15C[30] of the node) / the DID's divisor x 100;
    // Pirk: the node's main PLL (D18F3xD4) / the divisor of DidMsd and DidLsd. 0 for a code
    // without a divisor.
    uint32_t frequencyOf(Machine& machine, int cpu, uint64_t fields) const override;
    Hook readPci(Machine& machine, int node, int function, uint16_t offset, uint32_t& value) override;
    Hook writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t value) override;

    // Whether the fused copies of a node can be seen now.
    static bool fusedVisible(Machine& machine, int node);

private:
    static bool isFused(int function, uint16_t offset);
    static double sornDivisor(uint32_t did);
    static double pirkDivisor(uint32_t didLsd, uint32_t didMsd);

    bool m_pirk = false;
    bool m_pirk2 = false;
};

} // namespace sim

#endif

#ifndef VANTREL_TRANSITION_COREPSTATETRANSITIONERSORNPIRK_H
#define VANTREL_TRANSITION_COREPSTATETRANSITIONERSORNPIRK_H

#include "transition/CorePStateTransitionerBase.h"

// What the Sorn and Pirk core drivers share: sources 0, 1 and 2; a COFVID procedure that
// raises the P-state limit before its edge test and requests the current state as a step to
// its neighbour and back; and the automatic mode, in which the boost-aware source sets the
// core's ForceBoost and ForceThrottle bits of D18F4x15C before each request. The bits stay
// as the last automatic transition left them. COF/VID fields: [3:0] low code, [8:4] high
// code, [15:9] VID.
class CorePStateTransitionerSornPirk : public CorePStateTransitionerBase
{
public:
    static constexpr uint64_t LOW_CODE_MASK = 0xFu;    // [3:0]
    static constexpr unsigned HIGH_CODE_SHIFT = 4;     // [8:4]
    static constexpr uint64_t HIGH_CODE_MASK = 0x1Fu;
    static constexpr unsigned VID_SHIFT = 9;           // [15:9]
    static constexpr uint64_t VID_MASK = 0x7Fu;

    bool supportsAutomaticMode() const override;
    void setAutomaticMode(int on) override;
    int automaticMode() const { return m_automatic; }

    // One read-modify-write each of D18F4x15C bit 16 + core id (ForceBoost) or 8 + core id
    // (ForceThrottle) of the target's CPU.
    void setForceBoost(const CorePState& target, bool on);
    void setForceThrottle(const CorePState& target, bool on);

protected:
    CorePStateTransitionerSornPirk(SystemAccessor* accessor, int source);

    uint64_t cofvidFieldsMask() const override;
    uint8_t limitDevice(const CPU* cpu) const override;
    bool raisesLimitFirst() const override;
    void beforeBoostAwareRequest(const CorePState& target) override;
    // The boosted count from D18F4x15C[4:2], or 0 when the read fails.
    static uint8_t boostedCountOf(uint32_t boostControl);

    int m_automatic = 0;
};

#endif

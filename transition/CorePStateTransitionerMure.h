#ifndef VANTREL_TRANSITION_COREPSTATETRANSITIONERMURE_H
#define VANTREL_TRANSITION_COREPSTATETRANSITIONERMURE_H

#include "transition/CorePStateTransitionerCadi.h"

// The Mure core driver: the Cadi driver for an eight-bit VID. The P-state registers hold it
// in [16:9]; the COF/VID registers split it, VID[7:1] in [15:9] and VID[0] in [20].
class CorePStateTransitionerMure : public CorePStateTransitionerCadi
{
public:
    static constexpr uint64_t REGISTER_VID_MASK = 0xFFu;   // P-state registers [16:9]
    static constexpr uint64_t UPPER_VID_MASK = 0x7Fu;      // COF/VID [15:9]
    static constexpr unsigned LOW_VID_SHIFT = 20;          // COF/VID [20]

    CorePStateTransitionerMure(SystemAccessor* accessor, int source);

    // VID[7:1] into [15:9] and VID[0] into [20], and back.
    static uint64_t splitVid(uint8_t vid);
    static uint8_t joinVid(uint64_t status);

protected:
    const CorePState* familyPState(const PState& pstate) const override;
    uint64_t cofvidFields(const CorePState& target) const override;
    uint64_t cofvidFieldsMask() const override;
    uint8_t registerVid(uint64_t pstate) const override;
    uint8_t statusVid(uint64_t status) const override;
};

#endif

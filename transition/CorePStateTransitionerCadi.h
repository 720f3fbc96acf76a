#ifndef VANTREL_TRANSITION_COREPSTATETRANSITIONERCADI_H
#define VANTREL_TRANSITION_COREPSTATETRANSITIONERCADI_H

#include "transition/CorePStateTransitionerBase.h"

// The Cadi core driver: sources 0, 1 and 2 like the Vesk driver, without NB fields; the
// boosted count (D18F4x15C[4:2]) is read on every processor. A P0 request that the core
// answers with a boosted state fails at once. COF/VID fields: FID [5:0], DID [8:6], VID
// [15:9].
class CorePStateTransitionerCadi : public CorePStateTransitionerBase
{
public:
    static constexpr uint64_t FID_MASK = 0x3Fu;    // [5:0]
    static constexpr unsigned DID_SHIFT = 6;       // [8:6]
    static constexpr uint64_t DID_MASK = 0x7u;
    static constexpr unsigned VID_SHIFT = 9;       // [15:9]
    static constexpr uint64_t VID_MASK = 0x7Fu;

    CorePStateTransitionerCadi(SystemAccessor* accessor, int source);

    void refresh() override;

protected:
    const CorePState* familyPState(const PState& pstate) const override;
    uint64_t cofvidFields(const CorePState& target) const override;
    uint64_t cofvidFieldsMask() const override;
    void storeCurrent(CorePState& holder, uint64_t fields, bool fromStatus, int software, int hardware) override;
    bool failsEarlyOnBoost() const override { return true; }
    // The VID of a P-state register value (Mure: eight bits).
    virtual uint8_t registerVid(uint64_t pstate) const;
    // The VID of a COF/VID status value (Mure: joined from two fields).
    virtual uint8_t statusVid(uint64_t status) const;
};

#endif

#ifndef VANTREL_TRANSITION_COREPSTATETRANSITIONERSORN_H
#define VANTREL_TRANSITION_COREPSTATETRANSITIONERSORN_H

#include "transition/CorePStateTransitionerSornPirk.h"

// The Sorn core driver: DID in [3:0] and FID in [8:4] of the COF/VID registers; the FID-offset
// flag of D18F4x15C[30] is copied into every holder. A P0 request that the core answers with
// a boosted state fails at once.
class CorePStateTransitionerSorn : public CorePStateTransitionerSornPirk
{
public:
    static constexpr unsigned FIDOFFSET_SHIFT = 30;  // D18F4x15C [30]

    CorePStateTransitionerSorn(SystemAccessor* accessor, int source);

    void refresh() override;
    uint8_t fidOffsetFlag() const { return m_fidOffset; }

protected:
    const CorePState* familyPState(const PState& pstate) const override;
    uint64_t cofvidFields(const CorePState& target) const override;
    void storeCurrent(CorePState& holder, uint64_t fields, bool fromStatus, int software, int hardware) override;
    bool prepareHolder(CorePState& holder) override;
    bool failsEarlyOnBoost() const override { return true; }

private:
    uint8_t m_fidOffset = 0;
};

#endif

#ifndef VANTREL_TRANSITION_COREPSTATETRANSITIONERTALY_H
#define VANTREL_TRANSITION_COREPSTATETRANSITIONERTALY_H

#include "transition/CorePStateTransitionerBase.h"

// The Taly core driver: sources 0 (P-state control) and 1 (COFVID), no boosted states.
// Reading the current state first refreshes the holder's NB fields (D18F2x94, D18F3xD4,
// D18F3xDC of its node), whatever the source.
class CorePStateTransitionerTaly : public CorePStateTransitionerBase
{
public:
    static constexpr uint64_t FID_MASK = 0x3Fu;    // [5:0]
    static constexpr unsigned DID_SHIFT = 6;       // [8:6]
    static constexpr uint64_t DID_MASK = 0x7u;
    static constexpr unsigned VID_SHIFT = 9;       // [15:9]
    static constexpr uint64_t VID_MASK = 0x7Fu;

    CorePStateTransitionerTaly(SystemAccessor* accessor, int source);

    void refresh() override;
    uint8_t boostedCount() const override { return 0; }

protected:
    const CorePState* familyPState(const PState& pstate) const override;
    bool servesSource(int source) const override;
    uint64_t cofvidFields(const CorePState& target) const override;
    uint64_t cofvidFieldsMask() const override;
    void storeCurrent(CorePState& holder, uint64_t fields, bool fromStatus, int software, int hardware) override;
    bool prepareHolder(CorePState& holder) override;
};

#endif

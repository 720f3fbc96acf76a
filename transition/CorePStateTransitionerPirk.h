#ifndef VANTREL_TRANSITION_COREPSTATETRANSITIONERPIRK_H
#define VANTREL_TRANSITION_COREPSTATETRANSITIONERPIRK_H

#include "transition/CorePStateTransitionerSornPirk.h"

// The Pirk (and Pirk2) core driver: DidLsd in [3:0] and DidMsd in [8:4] of the COF/VID
// registers; the main PLL fields of D18F3xD4 are copied into every holder. A Pirk2 has no
// boosted states and its D18F4x15C is never read.
class CorePStateTransitionerPirk : public CorePStateTransitionerSornPirk
{
public:
    static constexpr uint8_t D18F3xD4 = 0xD4;               // [5:0] PLL FID, [6] in force
    static constexpr uint32_t PLLFID_MASK = 0x3Fu;
    static constexpr unsigned PLLFID_ENABLED_SHIFT = 6;

    CorePStateTransitionerPirk(SystemAccessor* accessor, int source);

    void refresh() override;
    bool isBoostCapable() const { return m_boostCapable; }
    uint8_t pllFreqId() const { return m_pllFreqId; }
    uint8_t pllFreqIdEnabled() const { return m_pllFreqIdEnabled; }

protected:
    const CorePState* familyPState(const PState& pstate) const override;
    uint64_t cofvidFields(const CorePState& target) const override;
    void storeCurrent(CorePState& holder, uint64_t fields, bool fromStatus, int software, int hardware) override;
    bool prepareHolder(CorePState& holder) override;

private:
    uint8_t m_pllFreqId = 0;
    uint8_t m_pllFreqIdEnabled = 0;
    bool m_boostCapable = false;
};

#endif

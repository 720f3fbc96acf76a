/*
 * Translates between Pirk P-states and COF/VID fields, and caches the boosted count and main PLL
 * fields. The constructor settles boost capability before calling refresh, which depends on it.
 * prepareHolder then hands the cached PLL fields to a holder, while storeCurrent fills in its
 * divisor codes, VID and indexes.
 */
#include "transition/CorePStateTransitionerPirk.h"

#include "pstates/CorePStatePirk.h"

CorePStateTransitionerPirk::CorePStateTransitionerPirk(SystemAccessor* accessor, int source)
    : CorePStateTransitionerSornPirk(accessor, source),
      m_boostCapable(accessor && CorePStatePirk::boostSupportedOn(*accessor))
{
    // Without boost the count is 0 by definition and needs no read; with boost it stays unread
    // until refresh succeeds.
    m_boostedCountRead = !m_boostCapable;
    refresh();
}

// A failed read leaves the values as they were: a failed read is never a value.
void CorePStateTransitionerPirk::refresh()
{
    uint32_t value = 0;
    if (!m_boostCapable)
        m_boostedCount = 0;
    else if (readExtBoostControl(value)) {
        m_boostedCount = boostedCountOf(value);
        m_boostedCountRead = true;
    }
    // Independent of the boost read, so a failure of one does not hold back the other. A value of
    // 0x50 gives PLL FID 0x10 with the enabled flag 1.
    if (readNodeRegister(NB_DEVICE_BASE, NB_FUNCTION3, D18F3xD4, value)) {
        m_pllFreqId = static_cast<uint8_t>(value & PLLFID_MASK);
        m_pllFreqIdEnabled = static_cast<uint8_t>((value >> PLLFID_ENABLED_SHIFT) & 1u);
    }
}

const CorePState* CorePStateTransitionerPirk::familyPState(const PState& pstate) const
{
    return dynamic_cast<const CorePStatePirk*>(&pstate);
}

uint64_t CorePStateTransitionerPirk::cofvidFields(const CorePState& target) const
{
    const CorePStatePirk& pirk = static_cast<const CorePStatePirk&>(target);
    // DidLsd 2, DidMsd 3 and VID 0x20 give 0x2 | 0x30 | 0x4000 = 0x4032.
    return (pirk.didLsd() & LOW_CODE_MASK) | ((pirk.didMsd() & HIGH_CODE_MASK) << HIGH_CODE_SHIFT)
           | ((static_cast<uint64_t>(pirk.vid()) & VID_MASK) << VID_SHIFT);
}

void CorePStateTransitionerPirk::storeCurrent(CorePState& holder, uint64_t fields, bool, int software, int hardware)
{
    CorePStatePirk& pirk = static_cast<CorePStatePirk&>(holder);
    pirk.setDidLsd(static_cast<uint8_t>(fields & LOW_CODE_MASK));
    pirk.setDidMsd(static_cast<uint8_t>((fields >> HIGH_CODE_SHIFT) & HIGH_CODE_MASK));
    pirk.setVid(static_cast<uint8_t>((fields >> VID_SHIFT) & VID_MASK));
    pirk.setSoftwareIndex(software);
    pirk.setHardwareIndex(hardware);
}

bool CorePStateTransitionerPirk::prepareHolder(CorePState& holder)
{
    CorePStatePirk& pirk = static_cast<CorePStatePirk&>(holder);
    pirk.setPllFreqId(m_pllFreqId);
    pirk.setPllFreqIdEnabled(m_pllFreqIdEnabled != 0);
    return true;
}

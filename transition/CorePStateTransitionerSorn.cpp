/*
 * Converts Sorn P-states to and from COF/VID fields and caches the boosted count together with the
 * FID-offset flag. Both come from one register read in refresh, so they change together or not at
 * all. prepareHolder passes the cached flag on to a holder.
 */
#include "transition/CorePStateTransitionerSorn.h"

#include "pstates/CorePStateSorn.h"

CorePStateTransitionerSorn::CorePStateTransitionerSorn(SystemAccessor* accessor, int source)
    : CorePStateTransitionerSornPirk(accessor, source)
{
    m_boostedCountRead = false;
    refresh();
}

// A failed read leaves both values as they were: a failed read is never a value.
void CorePStateTransitionerSorn::refresh()
{
    uint32_t value = 0;
    if (!readExtBoostControl(value))
        return;
    // A value of 0x40000008 gives a boosted count of 2 and, from bit 30, a flag of 1.
    m_boostedCount = boostedCountOf(value);
    m_boostedCountRead = true;
    m_fidOffset = static_cast<uint8_t>((value >> FIDOFFSET_SHIFT) & 1u);
}

const CorePState* CorePStateTransitionerSorn::familyPState(const PState& pstate) const
{
    return dynamic_cast<const CorePStateSorn*>(&pstate);
}

uint64_t CorePStateTransitionerSorn::cofvidFields(const CorePState& target) const
{
    // The DID takes the low bits here and the FID the high code: DID 2, FID 0x10 and VID 0x20 give
    // 0x4102.
    return (target.did() & LOW_CODE_MASK) | ((target.fid() & HIGH_CODE_MASK) << HIGH_CODE_SHIFT)
           | ((static_cast<uint64_t>(target.vid()) & VID_MASK) << VID_SHIFT);
}

void CorePStateTransitionerSorn::storeCurrent(CorePState& holder, uint64_t fields, bool, int software, int hardware)
{
    CorePStateSorn& sorn = static_cast<CorePStateSorn&>(holder);
    sorn.setDid(static_cast<uint8_t>(fields & LOW_CODE_MASK));
    sorn.setFid(static_cast<uint8_t>((fields >> HIGH_CODE_SHIFT) & HIGH_CODE_MASK));
    sorn.setVid(static_cast<uint8_t>((fields >> VID_SHIFT) & VID_MASK));
    sorn.setSoftwareIndex(software);
    sorn.setHardwareIndex(hardware);
}

bool CorePStateTransitionerSorn::prepareHolder(CorePState& holder)
{
    static_cast<CorePStateSorn&>(holder).setFidOffsetFlag(m_fidOffset != 0);
    return true;
}

/*
 * Packs Cadi P-states into COF/VID register fields, unpacks register values into holders and keeps
 * the boosted count. The base class gets the layout through the overrides here. VID decoding sits
 * in two virtual methods, so a derived driver can change it and keep storeCurrent.
 */
#include "transition/CorePStateTransitionerCadi.h"

#include "pstates/CorePStateCadi.h"

#include <typeinfo>

CorePStateTransitionerCadi::CorePStateTransitionerCadi(SystemAccessor* accessor, int source)
    : CorePStateTransitionerBase(accessor, source)
{
    // Cleared before refresh, which sets it only after a successful read.
    m_boostedCountRead = false;
    refresh();
}

// A failed read leaves the count as it was: a failed read is never a value.
void CorePStateTransitionerCadi::refresh()
{
    uint32_t value = 0;
    if (!readExtBoostControl(value))
        return;
    m_boostedCount = static_cast<uint8_t>((value >> NUMBOOSTSTATES_SHIFT) & NUMBOOSTSTATES_MASK);
    m_boostedCountRead = true;
}

const CorePState* CorePStateTransitionerCadi::familyPState(const PState& pstate) const
{
    const CorePStateCadi* cadi = dynamic_cast<const CorePStateCadi*>(&pstate);
    // The exact type is required: an object of a class derived from CorePStateCadi passes the cast
    // but still yields null.
    return cadi && typeid(*cadi) == typeid(CorePStateCadi) ? cadi : nullptr;
}

uint64_t CorePStateTransitionerCadi::cofvidFields(const CorePState& target) const
{
    // FID 0x10, DID 1 and VID 0x20 give 0x10 | 0x40 | 0x4000 = 0x4050.
    return (target.fid() & FID_MASK) | ((target.did() & DID_MASK) << DID_SHIFT)
           | ((static_cast<uint64_t>(target.vid()) & VID_MASK) << VID_SHIFT);
}

uint64_t CorePStateTransitionerCadi::cofvidFieldsMask() const
{
    return FID_MASK | (DID_MASK << DID_SHIFT) | (VID_MASK << VID_SHIFT);
}

uint8_t CorePStateTransitionerCadi::registerVid(uint64_t pstate) const
{
    return static_cast<uint8_t>((pstate >> VID_SHIFT) & VID_MASK);
}

uint8_t CorePStateTransitionerCadi::statusVid(uint64_t status) const
{
    return static_cast<uint8_t>((status >> VID_SHIFT) & VID_MASK);
}

void CorePStateTransitionerCadi::storeCurrent(CorePState& holder, uint64_t fields, bool fromStatus, int software,
                                              int hardware)
{
    // Unchecked cast: the holder must already be a CorePStateCadi.
    CorePStateCadi& cadi = static_cast<CorePStateCadi&>(holder);
    cadi.setFid(static_cast<uint8_t>(fields & FID_MASK));
    cadi.setDid(static_cast<uint8_t>((fields >> DID_SHIFT) & DID_MASK));
    cadi.setVid(fromStatus ? statusVid(fields) : registerVid(fields));
    cadi.setSoftwareIndex(software);
    cadi.setHardwareIndex(hardware);
}

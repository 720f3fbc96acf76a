/*
 * Adapts the Cadi driver to an eight-bit VID whose lowest bit sits apart in the COF/VID registers.
 * Requests go out through splitVid; the inherited storeCurrent comes back through statusVid or
 * registerVid, depending on where the value was read. FID and DID keep the Cadi layout.
 */
#include "transition/CorePStateTransitionerMure.h"

#include "pstates/CorePStateMure.h"

CorePStateTransitionerMure::CorePStateTransitionerMure(SystemAccessor* accessor, int source)
    : CorePStateTransitionerCadi(accessor, source)
{
}

uint64_t CorePStateTransitionerMure::splitVid(uint8_t vid)
{
    // VID 0x95 splits into 0x4A at bit 9 and 1 at bit 20, giving 0x109400; joinVid turns that back
    // into 0x95.
    return ((static_cast<uint64_t>(vid >> 1) & UPPER_VID_MASK) << VID_SHIFT)
           | (static_cast<uint64_t>(vid & 1u) << LOW_VID_SHIFT);
}

uint8_t CorePStateTransitionerMure::joinVid(uint64_t status)
{
    return static_cast<uint8_t>((((status >> VID_SHIFT) & UPPER_VID_MASK) << 1) | ((status >> LOW_VID_SHIFT) & 1u));
}

const CorePState* CorePStateTransitionerMure::familyPState(const PState& pstate) const
{
    return dynamic_cast<const CorePStateMure*>(&pstate);
}

uint64_t CorePStateTransitionerMure::cofvidFields(const CorePState& target) const
{
    return (target.fid() & FID_MASK) | ((target.did() & DID_MASK) << DID_SHIFT) | splitVid(target.vid());
}

uint64_t CorePStateTransitionerMure::cofvidFieldsMask() const
{
    return FID_MASK | (DID_MASK << DID_SHIFT) | (UPPER_VID_MASK << VID_SHIFT) | (1ull << LOW_VID_SHIFT);
}

uint8_t CorePStateTransitionerMure::registerVid(uint64_t pstate) const
{
    return static_cast<uint8_t>((pstate >> VID_SHIFT) & REGISTER_VID_MASK);
}

uint8_t CorePStateTransitionerMure::statusVid(uint64_t status) const
{
    return joinVid(status);
}

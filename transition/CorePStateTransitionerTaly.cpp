/*
 * Packs and unpacks the FID, DID and VID of this processor family for the shared base driver.
 * cofvidFields(), cofvidFieldsMask() and storeCurrent() rely on the same three bit positions, so a
 * change to one must be made in all, or a written state reads back as another. prepareHolder()
 * adds the memory clock and NB fields, which come from node registers instead.
 */
#include "transition/CorePStateTransitionerTaly.h"

#include "pstates/CorePStateTaly.h"

CorePStateTransitionerTaly::CorePStateTransitionerTaly(SystemAccessor* accessor, int source)
    : CorePStateTransitionerBase(accessor, source)
{
}

// Nothing to refresh: Taly has no boosted states.
void CorePStateTransitionerTaly::refresh()
{
}

const CorePState* CorePStateTransitionerTaly::familyPState(const PState& pstate) const
{
    // Gives null for a P-state of another family.
    return dynamic_cast<const CorePStateTaly*>(&pstate);
}

bool CorePStateTransitionerTaly::servesSource(int source) const
{
    return source == PStateControl || source == COFVID;
}

uint64_t CorePStateTransitionerTaly::cofvidFields(const CorePState& target) const
{
    // Each value is masked before its shift so that it cannot spill into the next field. FID 0x10,
    // DID 1 and VID 0x20 give 0x10 | 0x40 | 0x4000 = 0x4050.
    return (target.fid() & FID_MASK) | ((target.did() & DID_MASK) << DID_SHIFT)
           | ((static_cast<uint64_t>(target.vid()) & VID_MASK) << VID_SHIFT);
}

uint64_t CorePStateTransitionerTaly::cofvidFieldsMask() const
{
    return FID_MASK | (DID_MASK << DID_SHIFT) | (VID_MASK << VID_SHIFT);
}

void CorePStateTransitionerTaly::storeCurrent(CorePState& holder, uint64_t fields, bool, int, int hardware)
{
    // The reverse of cofvidFields(): 0x4050 yields FID 0x10, DID 1 and VID 0x20, and bits above 15
    // are dropped.
    holder.setFid(static_cast<uint8_t>(fields & FID_MASK));
    holder.setDid(static_cast<uint8_t>((fields >> DID_SHIFT) & DID_MASK));
    holder.setVid(static_cast<uint8_t>((fields >> VID_SHIFT) & VID_MASK));
    holder.setHardwareIndex(hardware);
}

// All three registers are read before anything is stored: a failed read changes nothing.
bool CorePStateTransitionerTaly::prepareHolder(CorePState& holder)
{
    // The cast is unchecked, so the holder must really be a CorePStateTaly.
    CorePStateTaly& taly = static_cast<CorePStateTaly&>(holder);
    const uint8_t device = nodeDevice(holder.cpu());
    uint32_t memory = 0;
    uint32_t nbFid = 0;
    uint32_t limits = 0;
    if (!readNodeRegister(device, CorePStateTaly::NB_FUNCTION2, CorePStateTaly::D18F2x94, memory)
        || !readNodeRegister(device, CorePStateTaly::NB_FUNCTION3, CorePStateTaly::D18F3xD4, nbFid)
        || !readNodeRegister(device, CorePStateTaly::NB_FUNCTION3, CorePStateTaly::D18F3xDC, limits))
        return false;
    taly.setNbFid(static_cast<uint8_t>(nbFid & CorePStateTaly::NBFID_MASK));
    taly.setNbFidEnabled(static_cast<uint8_t>((nbFid >> CorePStateTaly::NBFID_ENABLED_SHIFT) & 1u));
    taly.setMemClkFreq(static_cast<uint8_t>(memory & CorePStateTaly::MEMCLKFREQ_MASK));
    taly.setMemClkFreqValid(static_cast<uint8_t>((memory >> CorePStateTaly::MEMCLKFREQVALID_SHIFT) & 1u));
    taly.setNbVid(static_cast<uint8_t>((limits >> CorePStateTaly::NBVID_SHIFT) & CorePStateTaly::NBVID_MASK));
    return true;
}

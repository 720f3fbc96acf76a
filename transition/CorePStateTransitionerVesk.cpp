#include "transition/CorePStateTransitionerVesk.h"

#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateVesk.h"

CorePStateTransitionerVesk::CorePStateTransitionerVesk(SystemAccessor* accessor, int source)
    : CorePStateTransitionerBase(accessor, source), m_boostCapable(false)
{
    if (revision() == BOOST_REVISION)
        m_boostCapable = true;
    else if (m_source == BoostAware)
        m_source = PStateControl;
    m_boostedCountRead = !m_boostCapable;
    refresh();
}

int CorePStateTransitionerVesk::revision() const
{
    if (!m_accessor || !m_accessor->topology() || m_accessor->topology()->cpus().empty())
        return -1;
    CPUID* cpuid = m_accessor->cpuid(m_accessor->topology()->cpus().front());
    if (!cpuid)
        return -1;
    return CPUFeatures(cpuid).revision();
}

void CorePStateTransitionerVesk::setTransitionSource(int source)
{
    if (source == BoostAware && revision() < BOOST_REVISION)
        m_source = PStateControl;
    else
        m_source = source;
}

// A failed read leaves the count as it was: a failed read is never a value. The count is
// D18F4x15C[2] alone.
void CorePStateTransitionerVesk::refresh()
{
    uint32_t value = 0;
    if (!m_boostCapable || !readExtBoostControl(value))
        return;
    m_boostedCount = static_cast<uint8_t>((value >> NUMBOOSTSTATES_SHIFT) & 1u);
    m_boostedCountRead = true;
}

const CorePState* CorePStateTransitionerVesk::familyPState(const PState& pstate) const
{
    return dynamic_cast<const CorePStateVesk*>(&pstate);
}

uint64_t CorePStateTransitionerVesk::cofvidFields(const CorePState& target) const
{
    const CorePStateVesk& pstate = static_cast<const CorePStateVesk&>(target);
    return ((pstate.fid() & FID_MASK) << FID_SHIFT) | ((pstate.did() & DID_MASK) << DID_SHIFT)
           | ((pstate.vid() & VID_MASK) << VID_SHIFT) | ((pstate.nbDid() & NBDID_MASK) << NBDID_SHIFT)
           | ((static_cast<uint64_t>(pstate.nbVid()) & NBVID_MASK) << NBVID_SHIFT);
}

uint64_t CorePStateTransitionerVesk::cofvidFieldsMask() const
{
    return COFVID_FIELDS_MASK;
}

// Fills the holder only when every read it needs succeeded: the NB FID read first goes to a
// copy whose register fields go to the holder at the end. Only those fields: a worker reads
// the holder's CPU list without the core's lock, so the list must stay where it is.
bool CorePStateTransitionerVesk::readCurrent(PState& holder)
{
    CorePStateVesk* vesk = dynamic_cast<CorePStateVesk*>(&holder);
    if (!vesk)
        return false;
    CorePStateVesk read(*vesk);
    if (!CorePStateTransitionerBase::readCurrent(read))
        return false;
    vesk->setNbFid(read.nbFid());
    vesk->setNbFidEnabled(read.nbFidEnabled());
    vesk->setDid(read.did());
    vesk->setFid(read.fid());
    vesk->setVid(read.vid());
    vesk->setNbDid(read.nbDid());
    vesk->setNbVid(read.nbVid());
    vesk->setSoftwareIndex(read.softwareIndex());
    vesk->setHardwareIndex(read.hardwareIndex());
    return true;
}

// The holder's core must be reachable whatever the source, even one this driver does not
// serve.
bool CorePStateTransitionerVesk::prepareHolder(CorePState& holder)
{
    uint32_t d4 = 0;
    if (!readNodeRegister(nodeDevice(holder.cpu()), NB_FUNCTION3, D18F3xD4, d4) || !m_accessor->msr(holder.cpu()))
        return false;
    CorePStateVesk& vesk = static_cast<CorePStateVesk&>(holder);
    vesk.setNbFid(static_cast<uint8_t>(d4 & NBFID_MASK));
    vesk.setNbFidEnabled(static_cast<uint8_t>((d4 >> NBFID_ENABLED_SHIFT) & 1u));
    return true;
}

void CorePStateTransitionerVesk::storeCurrent(CorePState& holder, uint64_t fields, bool, int software, int hardware)
{
    CorePStateVesk& vesk = static_cast<CorePStateVesk&>(holder);
    vesk.setDid(static_cast<uint8_t>((fields >> DID_SHIFT) & DID_MASK));
    vesk.setFid(static_cast<uint8_t>((fields >> FID_SHIFT) & FID_MASK));
    vesk.setVid(static_cast<uint8_t>((fields >> VID_SHIFT) & VID_MASK));
    vesk.setNbDid(static_cast<uint8_t>((fields >> NBDID_SHIFT) & NBDID_MASK));
    vesk.setNbVid(static_cast<uint8_t>((fields >> NBVID_SHIFT) & NBVID_MASK));
    vesk.setSoftwareIndex(software);
    vesk.setHardwareIndex(hardware);
}

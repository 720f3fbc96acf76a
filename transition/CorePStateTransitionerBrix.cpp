/*
 * Requests core FID/VID changes on Brix and reads the current pair back. Both directions cast the
 * caller's state to CorePStateBrix, look up the low-level object for that state's CPU through the
 * accessor, and return false when either is missing. The processor revision decides which FIDs are
 * accepted and how wide the VID is.
 */
#include "transition/CorePStateTransitionerBrix.h"

#include "lowlevel/CPUFeatures.h"
#include "lowlevel/MSR.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/WriteBrixFIDVID.h"
#include "pstates/CorePStateBrix.h"

CorePStateTransitionerBrix::CorePStateTransitionerBrix(SystemAccessor* accessor)
    : m_accessor(accessor)
{
}

// Nothing to refresh: Brix has no boosted states.
void CorePStateTransitionerBrix::refresh()
{
}

int CorePStateTransitionerBrix::revision(const CPU* cpu) const
{
    CPUID* cpuid = m_accessor ? m_accessor->cpuid(cpu) : nullptr;
    return cpuid ? CPUFeatures(cpuid).revision() : -1;
}

// The request confirms itself: the tools driver reports whether the processor's reply shows
// the requested FID and VID. noWait does not apply.
bool CorePStateTransitionerBrix::transition(const PState& target, bool)
{
    const CorePStateBrix* brix = dynamic_cast<const CorePStateBrix*>(&target);
    if (!brix || !m_accessor)
        return false;
    // An unknown revision is -1 and counts as an early one: FID 0x0B is refused, while 0x0A goes
    // on to the writer.
    if (revision(brix->cpu()) < ODD_FID_REVISION && (brix->fid() & 1u))
        return false;
    WriteBrixFIDVID* writer = m_accessor->writeBrixFIDVID(brix->cpu());
    return writer && writer->write(brix->fid(), brix->vid(), brix->transitionTimings(), false);
}

bool CorePStateTransitionerBrix::readCurrent(PState& holder)
{
    CorePStateBrix* brix = dynamic_cast<CorePStateBrix*>(&holder);
    if (!brix || !m_accessor)
        return false;
    MSR* msr = m_accessor->msr(brix->cpu());
    uint32_t high = 0;
    uint32_t low = 0;
    if (!msr || !msr->read(MSR_C001_0042, high, low, 0, 0, false))
        return false;
    // Bits 0x2A in the high word give VID 0x0A below revision 5, or when the revision is unknown,
    // and 0x2A otherwise.
    const uint32_t vidMask = revision(brix->cpu()) < SIX_BIT_VID_REVISION ? CURRENT_VID_MASK_5BIT : CURRENT_VID_MASK_6BIT;
    brix->setFid(static_cast<uint8_t>(low & CURRENT_FID_MASK));
    brix->setVid(static_cast<uint8_t>(high & vidMask));
    return true;
}

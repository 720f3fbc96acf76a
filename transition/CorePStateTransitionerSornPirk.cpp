#include "transition/CorePStateTransitionerSornPirk.h"

#include "lowlevel/CPU.h"
#include "pstates/CorePState.h"

CorePStateTransitionerSornPirk::CorePStateTransitionerSornPirk(SystemAccessor* accessor, int source)
    : CorePStateTransitionerBase(accessor, source)
{
}

bool CorePStateTransitionerSornPirk::supportsAutomaticMode() const
{
    return true;
}

void CorePStateTransitionerSornPirk::setAutomaticMode(int on)
{
    m_automatic = on;
}

static unsigned coreIdOf(const CorePState& target)
{
    return target.cpu() ? static_cast<unsigned>(target.cpu()->coreId) : 0u;
}

// The result is not looked at: the transition's own confirmation tells whether the core
// went where it was sent.
void CorePStateTransitionerSornPirk::setForceBoost(const CorePState& target, bool on)
{
    setBoostControlBit(FORCEBOOST_SHIFT + coreIdOf(target), on);
}

void CorePStateTransitionerSornPirk::setForceThrottle(const CorePState& target, bool on)
{
    setBoostControlBit(FORCETHROTTLE_SHIFT + coreIdOf(target), on);
}

uint64_t CorePStateTransitionerSornPirk::cofvidFieldsMask() const
{
    return LOW_CODE_MASK | (HIGH_CODE_MASK << HIGH_CODE_SHIFT) | (VID_MASK << VID_SHIFT);
}

// The limit of every node is read and raised at the first node.
uint8_t CorePStateTransitionerSornPirk::limitDevice(const CPU*) const
{
    return NB_DEVICE_BASE;
}

bool CorePStateTransitionerSornPirk::raisesLimitFirst() const
{
    return true;
}

// A boosted target forces boost; a P0 target forbids it, so that the core stays in P0;
// every other target leaves the core free.
void CorePStateTransitionerSornPirk::beforeBoostAwareRequest(const CorePState& target)
{
    if (m_automatic != 1)
        return;
    if (target.isBoosted()) {
        setForceBoost(target, true);
        setForceThrottle(target, false);
    } else {
        setForceBoost(target, false);
        setForceThrottle(target, target.softwareIndex() == 0);
    }
}

uint8_t CorePStateTransitionerSornPirk::boostedCountOf(uint32_t boostControl)
{
    return static_cast<uint8_t>((boostControl >> NUMBOOSTSTATES_SHIFT) & NUMBOOSTSTATES_MASK);
}

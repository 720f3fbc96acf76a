/*
 * Gives lists of core P-states ownership and lookup by CPU, and gives families coded by FID, DID
 * and VID a shared equality and order.
 */
#include "pstates/CorePState.h"

#include "lowlevel/CPU.h"
#include "pstates/CorePStateAppliesToCore.h"

#include <algorithm>

CorePState::CorePStateList::~CorePStateList()
{
    for (CorePState* pstate : *this)
        delete pstate;
}

CorePState* CorePState::CorePStateList::pstateForCPU(const CPU* cpu) const
{
    const_iterator it = std::find_if(begin(), end(), CorePStateAppliesToCore(cpu));
    return it == end() ? nullptr : *it;
}

bool CorePState::sameCPUAndCodes(const CorePState& other) const
{
    // A P-state without a CPU equals nothing, itself included.
    if (!cpu() || !other.cpu() || cpu()->apicId != other.cpu()->apicId)
        return false;
    return fid() == other.fid() && vid() == other.vid() && did() == other.did();
}

bool CorePState::slowerThan(const CorePState& other) const
{
    if (frequency() != other.frequency())
        return frequency() < other.frequency();
    // At one frequency, VID 40 sorts before VID 32.
    return vid() > other.vid();
}

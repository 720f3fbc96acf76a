#include "pstates/CorePState.h"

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

#include "transition/NBPStateTransitionerCadi.h"

#include "features/NBPStateCadi.h"
#include "features/NBPStateNode.h"
#include "features/PCIAccess.h"
#include "lowlevel/SystemAccessor.h"

NBPStateTransitionerCadi::NBPStateTransitionerCadi(SystemAccessor* accessor)
    : m_accessor(accessor)
{
}

bool NBPStateTransitionerCadi::transition(const PState&, bool)
{
    return false;
}

bool NBPStateTransitionerCadi::readCurrent(PState& holder)
{
    NBPStateCadi* state = dynamic_cast<NBPStateCadi*>(&holder);
    if (!state || !m_accessor)
        return false;
    PCIAccess access(m_accessor->pci());
    PCIRegister status;
    if (!access.readF5(nbnode::BUS, nbnode::deviceOf(state->node()), status.initF5x174()))
        return false;
    state->setFid(uint8_t((status.value >> D18F5x174_FID_SHIFT) & D18F5x174_FID_MASK));
    state->setDid(uint8_t((status.value >> D18F5x174_DID_BIT) & 1));
    state->setVid(uint8_t((status.value >> D18F5x174_VID_SHIFT) & D18F5x174_VID_MASK));
    state->setIndex(uint8_t((status.value >> D18F5x174_INDEX_SHIFT) & D18F5x174_INDEX_MASK));
    return true;
}

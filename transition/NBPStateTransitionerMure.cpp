#include "transition/NBPStateTransitionerMure.h"

#include "features/NBPStateMure.h"
#include "features/NBPStateNode.h"
#include "lowlevel/SystemAccessor.h"

#include <mutex>

NBPStateTransitionerMure::NBPStateTransitionerMure(SystemAccessor* accessor)
    : m_accessor(accessor), m_access(accessor ? accessor->pci() : nullptr)
{
}

bool NBPStateTransitionerMure::transition(const PState& target, bool noWait)
{
    const NBPStateMure* state = dynamic_cast<const NBPStateMure*>(&target);
    if (!state || !request(state->index()))
        return false;
    return noWait || confirm(state->index());
}

// One read-modify-write under the device's lock; the poll runs outside it.
bool NBPStateTransitionerMure::request(uint8_t index)
{
    std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(nbnode::FIRST_DEVICE));
    PCIRegister reg;
    if (!m_access.readF5(nbnode::BUS, nbnode::FIRST_DEVICE, reg.initF5x170()))
        return false;
    const uint32_t high = (reg.value >> D18F5x170_HIGH_INDEX_SHIFT) & D18F5x170_INDEX_MASK;
    const uint32_t low = (reg.value >> D18F5x170_LOW_INDEX_SHIFT) & D18F5x170_INDEX_MASK;
    if (index == high)
        reg.value |= 1u << D18F5x170_SWITCH_HIGH_BIT;
    else if (index == low)
        reg.value &= ~D18F5x170_LOW_CLEAR_MASK;
    else
        return false;
    return m_access.writeF5(nbnode::BUS, nbnode::FIRST_DEVICE, reg);
}

// Only a successful status read showing the target confirms it.
bool NBPStateTransitionerMure::confirm(uint8_t index)
{
    PCIRegister status;
    status.initF5x174();
    for (int read = 0; read < STATUS_READS; ++read) {
        if (m_access.readF5(nbnode::BUS, nbnode::FIRST_DEVICE, status)
            && ((status.value >> D18F5x174_INDEX_SHIFT) & D18F5x174_INDEX_MASK) == index)
            return true;
    }
    return false;
}

bool NBPStateTransitionerMure::readCurrent(PState& holder)
{
    NBPStateMure* state = dynamic_cast<NBPStateMure*>(&holder);
    if (!state)
        return false;
    PCIRegister status;
    if (!m_access.readF5(nbnode::BUS, nbnode::FIRST_DEVICE, status.initF5x174()))
        return false;
    state->setFid(uint8_t((status.value >> D18F5x174_FID_SHIFT) & D18F5x174_FID_MASK));
    state->setDid(uint8_t((status.value >> D18F5x174_DID_BIT) & 1));
    state->setVid(NBPStateMure::joinVid((status.value >> D18F5x174_VID_SHIFT) & D18F5x174_VID_MASK,
                                        (status.value >> D18F5x174_VID_LOW_BIT) & 1));
    state->setIndex(uint8_t((status.value >> D18F5x174_INDEX_SHIFT) & D18F5x174_INDEX_MASK));
    return true;
}

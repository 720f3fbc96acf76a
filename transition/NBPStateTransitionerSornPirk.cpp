#include "transition/NBPStateTransitionerSornPirk.h"

#include "features/NBPStateNode.h"
#include "features/NBPStateSornPirk.h"
#include "lowlevel/SystemAccessor.h"

#include <mutex>

NBPStateTransitionerSornPirk::NBPStateTransitionerSornPirk(SystemAccessor* accessor)
    : m_accessor(accessor), m_access(accessor ? accessor->pci() : nullptr)
{
}

bool NBPStateTransitionerSornPirk::transition(const PState& target, bool noWait)
{
    const NBPStateSornPirk* state = dynamic_cast<const NBPStateSornPirk*>(&target);
    if (!state || !request(state->index() & 1))
        return false;
    return noWait || confirm(state->index() & 1);
}

// One read-modify-write under the device's lock; the poll runs outside it.
bool NBPStateTransitionerSornPirk::request(uint8_t index)
{
    std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(nbnode::FIRST_DEVICE));
    PCIRegister reg;
    if (!m_access.readF6(nbnode::BUS, nbnode::FIRST_DEVICE, reg.initF6x90()))
        return false;
    reg.value &= ~(1u << D18F6x90_REQUEST_INDEX_BIT);
    reg.value |= (uint32_t(index) << D18F6x90_REQUEST_INDEX_BIT) | (1u << D18F6x90_REQUEST_BIT);
    return m_access.writeF6(nbnode::BUS, nbnode::FIRST_DEVICE, reg);
}

// Only a successful status read showing the target confirms it.
bool NBPStateTransitionerSornPirk::confirm(uint8_t index)
{
    PCIRegister status;
    status.initF6x98();
    for (int read = 0; read < STATUS_READS; ++read) {
        if (m_access.readF6(nbnode::BUS, nbnode::FIRST_DEVICE, status)
            && ((status.value >> D18F6x98_NBP1_CURRENT_BIT) & 1) == index)
            return true;
    }
    return false;
}

bool NBPStateTransitionerSornPirk::readCurrent(PState& holder)
{
    NBPStateSornPirk* state = dynamic_cast<NBPStateSornPirk*>(&holder);
    if (!state)
        return false;
    PCIRegister status;
    if (!m_access.readF6(nbnode::BUS, nbnode::FIRST_DEVICE, status.initF6x98()))
        return false;
    PCIRegister reg;
    if ((status.value >> D18F6x98_NBP1_CURRENT_BIT) & 1) {
        if (!m_access.readF6(nbnode::BUS, nbnode::FIRST_DEVICE, reg.initF6x90()))
            return false;
        state->setDivisorId(uint8_t(reg.value >> NBPStateSornPirk::D18F6x90_DIVISOR_SHIFT));
        state->setVid(uint8_t(reg.value >> NBPStateSornPirk::D18F6x90_VID_SHIFT));
        state->setIndex(1);
        return true;
    }
    if (!m_access.readF3(nbnode::BUS, nbnode::FIRST_DEVICE, reg.initF3xDC()))
        return false;
    state->setDivisorId(uint8_t(reg.value >> NBPStateSornPirk::D18F3xDC_DIVISOR_SHIFT));
    state->setVid(uint8_t(reg.value >> NBPStateSornPirk::D18F3xDC_VID_SHIFT));
    state->setIndex(0);
    return true;
}

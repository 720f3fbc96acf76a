/*
 * Applies writes to the boost lock register: writePci picks out the register, reads its present
 * value and stores what afterWrite makes of the two. The model holds just its mode, so the lock
 * state lives in the machine's PCI registers.
 */
#include "platform/sim/BoostRegisterModel.h"

#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"

#include <QJsonObject>

namespace sim {

namespace {

constexpr int FUNCTION4 = 4;

BoostRegisterModel::LockMode modeOf(const Profile& profile)
{
    const QString mode = profile.behaviour.value(QLatin1String("boostLock")).toString();
    if (mode == QLatin1String("ignoreWrites"))
        return BoostRegisterModel::IgnoreWrites;
    if (mode == QLatin1String("sticky"))
        return BoostRegisterModel::Sticky;
    // A missing or unknown mode string also ends here.
    return BoostRegisterModel::Normal;
}

} // namespace

BoostRegisterModel::BoostRegisterModel(const Profile& profile)
    : m_mode(modeOf(profile))
{
}

BoostRegisterModel::BoostRegisterModel(LockMode mode)
    : m_mode(mode)
{
}

BoostRegisterModel BoostRegisterModel::readOnlyLock()
{
    return BoostRegisterModel(IgnoreWrites);
}

Hook BoostRegisterModel::writePci(Machine& machine, int node, int function, uint16_t offset,
                                  uint32_t value) const
{
    uint32_t current = 0;
    // If the node lacks the register, nothing is stored and the write is left to the default
    // handling.
    if (function != FUNCTION4 || offset != D18F4x15C ||
        !machine.peekPci(0, 0x18 + node, function, offset, current))
        return Hook::Default;
    machine.pokeNode(node, function, offset, afterWrite(current, value));
    return Hook::Handled;
}

uint32_t BoostRegisterModel::afterWrite(uint32_t current, uint32_t written) const
{
    uint32_t next = written;
    // The lock as it stood before the write decides. In Normal mode, writing 0000000Ch over
    // 80000008h gives 00000008h: the lock clears but the count stays 2, and it takes another write
    // to change it.
    if (current & BOOST_LOCK)
        next = (next & ~NUM_BOOST_STATES) | (current & NUM_BOOST_STATES);
    bool locked = (written & BOOST_LOCK) != 0;
    if (m_mode == IgnoreWrites)
        locked = (current & BOOST_LOCK) != 0;
    else if (m_mode == Sticky)
        locked = locked || (current & BOOST_LOCK) != 0;
    return locked ? (next | BOOST_LOCK) : (next & ~BOOST_LOCK);
}

} // namespace sim

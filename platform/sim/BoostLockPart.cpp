/*
 * Registers one part type twice, with the difference held in the register model each factory
 * passes in: the first reads its lock mode from the profile, the second ignores the profile. A
 * part keeps no other state and returns its model's answer unchanged.
 */
#include "platform/sim/BoostLockPart.h"

namespace sim {

static FamilyModelPartRegistration boostLockOption("boost-lock", {"sorn", "pirk"}, [](const Profile& profile) {
    return std::unique_ptr<FamilyModelPart>(new BoostLockPart(BoostRegisterModel(profile)));
});

static FamilyModelPartRegistration boostLockReadOnly("boost-lock-read-only", {"cadi", "mure"}, [](const Profile&) {
    return std::unique_ptr<FamilyModelPart>(new BoostLockPart(BoostRegisterModel::readOnlyLock()));
});

BoostLockPart::BoostLockPart(const BoostRegisterModel& registers)
    : m_registers(registers)
{
}

Hook BoostLockPart::writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t value)
{
    return m_registers.writePci(machine, node, function, offset, value);
}

} // namespace sim

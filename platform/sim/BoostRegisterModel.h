#ifndef PLATFORM_SIM_BOOSTREGISTERMODEL_H
#define PLATFORM_SIM_BOOSTREGISTERMODEL_H

#include "platform/sim/FamilyModel.h"

#include <cstdint>

namespace sim {

// The boost lock of D18F4x15C, shared by the family models. While BoostLock [31] is set,
// NumBoostStates [4:2] keeps its value. How the lock bit itself takes writes comes from the
// profile's "behaviour"/"boostLock":
//   "normal" (default)  a write sets or clears it;
//   "ignoreWrites"      it keeps its value (a processor whose lock was fused or is read only);
//   "sticky"            once set it stays set until the machine is rebuilt.
// Every other bit of the register, and D18F4x110 and D18F4x16C, are plain register bits.
class BoostRegisterModel
{
public:
    enum LockMode { Normal, IgnoreWrites, Sticky };

    static constexpr uint16_t D18F4x15C = 0x15C;
    static constexpr uint32_t BOOST_LOCK = 0x80000000u;
    static constexpr uint32_t NUM_BOOST_STATES = 0x0000001Cu;

    BoostRegisterModel() : m_mode(Normal) {}
    explicit BoostRegisterModel(const Profile& profile);
    // A family whose lock is always read only, whatever the profile says.
    static BoostRegisterModel readOnlyLock();

    // Called from a family model's writePci hook: Handled when the write was D18F4x15C.
    Hook writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t value) const;

    // The register value after a write of `written` over `current`.
    uint32_t afterWrite(uint32_t current, uint32_t written) const;

private:
    explicit BoostRegisterModel(LockMode mode);

    LockMode m_mode;
};

} // namespace sim

#endif

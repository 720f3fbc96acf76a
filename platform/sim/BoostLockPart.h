#ifndef PLATFORM_SIM_BOOSTLOCKPART_H
#define PLATFORM_SIM_BOOSTLOCKPART_H

#include "platform/sim/BoostRegisterModel.h"
#include "platform/sim/FamilyModelPart.h"

namespace sim {

// The boost lock of D18F4x15C on the families after Vesk. Sorn and Pirk take the profile's
// lock option (BoostRegisterModel); on Cadi and Mure the lock is read only.
class BoostLockPart : public FamilyModelPart
{
public:
    explicit BoostLockPart(const BoostRegisterModel& registers);

    Hook writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t value) override;

private:
    BoostRegisterModel m_registers;
};

} // namespace sim

#endif

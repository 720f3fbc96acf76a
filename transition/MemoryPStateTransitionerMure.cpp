#include "transition/MemoryPStateTransitionerMure.h"

#include "features/MemoryPStateMure.h"
#include "features/NBPStateNode.h"
#include "features/PCIAccess.h"
#include "lowlevel/SystemAccessor.h"

MemoryPStateTransitionerMure::MemoryPStateTransitionerMure(SystemAccessor* accessor)
    : m_accessor(accessor)
{
}

bool MemoryPStateTransitionerMure::transition(const PState&, bool)
{
    return false;
}

bool MemoryPStateTransitionerMure::readCurrent(PState& holder)
{
    MemoryPStateMure& state = dynamic_cast<MemoryPStateMure&>(holder);
    PCIAccess access(m_accessor ? m_accessor->pci() : nullptr);
    PCIRegister control;
    if (!access.readF2(nbnode::BUS, nbnode::FIRST_DEVICE, control.initF2x2E0()))
        return false;
    PCIRegister reg;
    if ((control.value >> MemoryPStateMure::D18F2x2E0_M1_CURRENT_BIT) & 1) {
        if (!access.readF2(nbnode::BUS, nbnode::FIRST_DEVICE, reg.initF2x2E0()))
            return false;
        state.setIndex(1);
        state.setCode(uint8_t((reg.value >> MemoryPStateMure::D18F2x2E0_M1_MEMCLK_SHIFT)
                              & MemoryPStateMure::D18F2x2E0_M1_MEMCLK_MASK));
        return true;
    }
    if (!access.readF2(nbnode::BUS, nbnode::FIRST_DEVICE, reg.initF2x94()))
        return false;
    state.setIndex(0);
    state.setCode(uint8_t(reg.value & MemoryPStateMure::D18F2x94_MEMCLK_MASK));
    return true;
}

/*
 * Chooses state indexes from the node's control register and the enable bits of its state
 * registers, reading all of these whatever the mode.
 */
#include "features/NBPStateTableFilter.h"

#include "features/NBPStateCadi.h"
#include "features/NBPStateNode.h"
#include "features/PCIAccess.h"
#include "lowlevel/SystemAccessor.h"

std::vector<uint8_t> NBPStateTableFilter::indexes(SystemAccessor* accessor, const Node* node, int mode)
{
    PCIAccess access(accessor ? accessor->pci() : nullptr);
    const uint8_t device = nbnode::deviceOf(node);
    PCIRegister control;
    access.readF5(nbnode::BUS, device, control.initF5x170());
    // A control value of 0x88 gives low 1 and high 2, so Active keeps the indexes 1 and 2.
    const uint32_t low = (control.value >> D18F5x170_LOW_INDEX_SHIFT) & INDEX_MASK;
    const uint32_t high = (control.value >> D18F5x170_HIGH_INDEX_SHIFT) & INDEX_MASK;
    std::vector<uint8_t> kept;
    for (uint8_t i = 0; i < NBPStateCadi::STATE_COUNT; ++i) {
        PCIRegister state;
        access.readF5(nbnode::BUS, device, state.setOffset(NBPStateCadi::registerOf(i)));
        const bool enabled = (state.value >> NBPStateCadi::ENABLE_BIT) & 1;
        // Each index is tested once, so the result has no duplicates: when low and high are equal,
        // Active yields a single index.
        if (mode == All || (mode == Enabled && enabled) || (mode == Active && (i == low || i == high)))
            kept.push_back(i);
    }
    return kept;
}

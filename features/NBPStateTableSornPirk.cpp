/*
 * Holds either both NB P-states or none, depending on one register bit that is tested before any
 * state is built.
 */
#include "features/NBPStateTableSornPirk.h"

#include "features/NBPStateNode.h"
#include "features/NBPStateSornPirk.h"
#include "features/PCIAccess.h"
#include "lowlevel/SystemAccessor.h"

NBPStateTableSornPirk::NBPStateTableSornPirk(SystemAccessor* accessor, const Node* node)
    : m_accessor(accessor), m_node(node)
{
    if (!hasNBPStates(accessor))
        return;
    // Table order is write order, so apply() writes NBP0 first and leaves NBP1 untouched if that
    // fails.
    push_back(new NBPStateSornPirk(accessor, 0, node));
    push_back(new NBPStateSornPirk(accessor, 1, node));
}

bool NBPStateTableSornPirk::hasNBPStates(SystemAccessor* accessor)
{
    PCIAccess access(accessor ? accessor->pci() : nullptr);
    PCIRegister reg;
    access.readF6(nbnode::BUS, nbnode::FIRST_DEVICE, reg.initF6x90());
    return (reg.value >> D18F6x90_NB_PSTATES_BIT) & 1;
}

bool NBPStateTableSornPirk::apply()
{
    return applyEach<NBPStateSornPirk>(m_accessor);
}

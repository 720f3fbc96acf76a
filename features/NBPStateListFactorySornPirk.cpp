/*
 * Makes a list with a single blank state for three families, however many nodes there are, because
 * their NB registers are reached through the first node's device only.
 */
#include "features/NBPStateListFactorySornPirk.h"

#include "features/NBPStateSornPirk.h"
#include "features/NBPStateTableSornPirk.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

NBPStateListFactorySornPirk::NBPStateListFactorySornPirk()
{
    registerFor(CPUFeatures::Sorn);
    registerFor(CPUFeatures::Pirk);
    registerFor(CPUFeatures::Pirk2);
}

// The states read through the accessor only; the registry hands the parameter as const.
NBPState::NBPStateList* NBPStateListFactorySornPirk::create(const SystemAccessor& param)
{
    SystemAccessor* accessor = const_cast<SystemAccessor*>(&param);
    const CPUTopology* topology = accessor->topology();
    // The order matters: the emptiness test guards front() below, and the register is read only
    // once a node is known to exist.
    if (!topology || topology->nodes().empty() || !NBPStateTableSornPirk::hasNBPStates(accessor))
        return nullptr;
    NBPState::NBPStateList* list = new NBPState::NBPStateList;
    list->push_back(new NBPStateSornPirk(accessor, topology->nodes().front()));
    return list;
}

// Its constructor registers all three families during static initialization.
static NBPStateListFactorySornPirk nbPStateListFactorySornPirk;

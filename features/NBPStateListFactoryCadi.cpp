/*
 * Creates one blank Cadi state per node of the topology, in topology order. The caller receives a
 * list that owns the states.
 */
#include "features/NBPStateListFactoryCadi.h"

#include "features/NBPStateCadi.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

NBPStateListFactoryCadi::NBPStateListFactoryCadi()
{
    registerFor(CPUFeatures::Cadi);
}

NBPState::NBPStateList* NBPStateListFactoryCadi::create(const SystemAccessor& param)
{
    // The state constructor takes a non-const accessor.
    SystemAccessor* accessor = const_cast<SystemAccessor*>(&param);
    const CPUTopology* topology = accessor->topology();
    // No topology gives null, whereas a topology without nodes gives an empty list.
    if (!topology)
        return nullptr;
    NBPState::NBPStateList* list = new NBPState::NBPStateList;
    for (const Node* node : topology->nodes())
        list->push_back(new NBPStateCadi(accessor, node));
    return list;
}

static NBPStateListFactoryCadi nbPStateListFactoryCadi;

/*
 * Builds one blank Mure state per topology node; a missing topology gives null, while a topology
 * without nodes gives an empty list.
 */
#include "features/NBPStateListFactoryMure.h"

#include "features/NBPStateMure.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

NBPStateListFactoryMure::NBPStateListFactoryMure()
{
    registerFor(CPUFeatures::Mure);
}

NBPState::NBPStateList* NBPStateListFactoryMure::create(const SystemAccessor& param)
{
    SystemAccessor* accessor = const_cast<SystemAccessor*>(&param);
    const CPUTopology* topology = accessor->topology();
    if (!topology)
        return nullptr;
    NBPState::NBPStateList* list = new NBPState::NBPStateList;
    for (const Node* node : topology->nodes())
        list->push_back(new NBPStateMure(accessor, node));
    return list;
}

// Constructing this object during static initialization is what registers the factory for Mure.
static NBPStateListFactoryMure nbPStateListFactoryMure;

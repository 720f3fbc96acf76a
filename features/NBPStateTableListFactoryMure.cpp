/*
 * Turns the topology's nodes into Mure tables that read their states on construction, with the
 * static object at the end registering the factory for Mure.
 */
#include "features/NBPStateTableListFactoryMure.h"

#include "features/NBPStateTableMure.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

NBPStateTableListFactoryMure::NBPStateTableListFactoryMure()
{
    registerFor(CPUFeatures::Mure);
}

NBPStateTable::NBPStateTableList* NBPStateTableListFactoryMure::create(const NBPStateTableListFactoryParam& param)
{
    const CPUTopology* topology = param.systemAccessor ? param.systemAccessor->topology() : nullptr;
    // A caller can tell this null, for no accessor or no topology, from the empty list of a
    // topology without nodes.
    if (!topology)
        return nullptr;
    NBPStateTable::NBPStateTableList* list = new NBPStateTable::NBPStateTableList;
    for (const Node* node : topology->nodes())
        list->push_back(new NBPStateTableMure(param.systemAccessor, node, param.mode));
    return list;
}

static NBPStateTableListFactoryMure nbPStateTableListFactoryMure;

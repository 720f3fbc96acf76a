/*
 * Builds a table for each node in the requested mode, reading the hardware as it goes, and
 * registers for Cadi through the static object at the end.
 */
#include "features/NBPStateTableListFactoryCadi.h"

#include "features/NBPStateTableCadi.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

NBPStateTableListFactoryCadi::NBPStateTableListFactoryCadi()
{
    registerFor(CPUFeatures::Cadi);
}

NBPStateTable::NBPStateTableList* NBPStateTableListFactoryCadi::create(const NBPStateTableListFactoryParam& param)
{
    const CPUTopology* topology = param.systemAccessor ? param.systemAccessor->topology() : nullptr;
    // Null stands for a missing accessor or topology; a topology without nodes yields an empty
    // list instead.
    if (!topology)
        return nullptr;
    NBPStateTable::NBPStateTableList* list = new NBPStateTable::NBPStateTableList;
    for (const Node* node : topology->nodes())
        list->push_back(new NBPStateTableCadi(param.systemAccessor, node, param.mode));
    return list;
}

static NBPStateTableListFactoryCadi nbPStateTableListFactoryCadi;

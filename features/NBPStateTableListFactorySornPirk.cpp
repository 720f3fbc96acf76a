/*
 * Builds a list holding just the first node's table for three families, or gives null when there
 * is no accessor, topology, node or NB P-state.
 */
#include "features/NBPStateTableListFactorySornPirk.h"

#include "features/NBPStateTableSornPirk.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

#include <memory>

NBPStateTableListFactorySornPirk::NBPStateTableListFactorySornPirk()
{
    registerFor(CPUFeatures::Sorn);
    registerFor(CPUFeatures::Pirk);
    registerFor(CPUFeatures::Pirk2);
}

NBPStateTable::NBPStateTableList* NBPStateTableListFactorySornPirk::create(const NBPStateTableListFactoryParam& param)
{
    const CPUTopology* topology = param.systemAccessor ? param.systemAccessor->topology() : nullptr;
    if (!topology || topology->nodes().empty())
        return nullptr;
    // The smart pointer frees an empty table on the null return below; otherwise release() passes
    // it to the list, whose destructor deletes its tables.
    std::unique_ptr<NBPStateTable> table(new NBPStateTableSornPirk(param.systemAccessor, topology->nodes().front()));
    if (table->empty())
        return nullptr;
    NBPStateTable::NBPStateTableList* list = new NBPStateTable::NBPStateTableList;
    list->push_back(table.release());
    return list;
}

static NBPStateTableListFactorySornPirk nbPStateTableListFactorySornPirk;

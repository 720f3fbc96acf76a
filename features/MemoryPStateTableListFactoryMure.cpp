/*
 * Builds the memory table list for Mure after checking that the machine has memory P-states. The
 * caller gets a new list that owns its single table.
 */
#include "features/MemoryPStateTableListFactoryMure.h"

#include "features/MemoryPStateMure.h"
#include "features/MemoryPStateTableMure.h"

MemoryPStateTableListFactoryMure::MemoryPStateTableListFactoryMure()
{
    registerFor(CPUFeatures::Mure);
}

MemoryPStateTable::MemoryPStateTableList* MemoryPStateTableListFactoryMure::create(
    const MemoryPStateTableListFactoryParam& param)
{
    if (!MemoryPStateMure::present(param.systemAccessor))
        return nullptr;
    MemoryPStateTable::MemoryPStateTableList* list = new MemoryPStateTable::MemoryPStateTableList;
    list->push_back(new MemoryPStateTableMure(param.systemAccessor));
    return list;
}

// Constructing this static object performs the family registration during static initialization.
static MemoryPStateTableListFactoryMure memoryPStateTableListFactoryMure;

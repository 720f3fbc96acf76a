/*
 * Releases nested ownership: deleting a list deletes its tables, and each table deletes its
 * states.
 */
#include "features/MemoryPStateTable.h"

#include "features/MemoryPState.h"

MemoryPStateTable::~MemoryPStateTable()
{
    for (MemoryPState* pstate : *this)
        delete pstate;
}

MemoryPStateTable::MemoryPStateTableList::~MemoryPStateTableList()
{
    for (MemoryPStateTable* table : *this)
        delete table;
}

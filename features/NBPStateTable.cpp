/*
 * Deletes states with their table and tables with their list, so pointers taken from either end
 * with it.
 */
#include "features/NBPStateTable.h"

#include "features/NBPState.h"

NBPStateTable::~NBPStateTable()
{
    for (NBPState* pstate : *this)
        delete pstate;
}

NBPStateTable::NBPStateTableList::~NBPStateTableList()
{
    for (NBPStateTable* table : *this)
        delete table;
}

#ifndef VANTREL_PSTATES_COREPSTATETABLELISTFACTORYPARAM_H
#define VANTREL_PSTATES_COREPSTATETABLELISTFACTORYPARAM_H

#include "pstates/CorePStateTable.h"

class SystemAccessor;

// What a table-list factory is asked to build.
struct CorePStateTableListFactoryParam
{
    CorePStateTableListFactoryParam(SystemAccessor* systemAccessor, CorePStateTable::Source source,
                                    bool strict, bool includeDisabled);

    SystemAccessor* systemAccessor;  // not owned
    CorePStateTable::Source source;  // the source asked for
    bool strict;                     // true forbids falling back to other sources
    bool includeDisabled;            // true also builds P-states whose enable bit is clear
};

#endif

#ifndef VANTREL_FEATURES_MEMORYPSTATETABLEMURE_H
#define VANTREL_FEATURES_MEMORYPSTATETABLEMURE_H

#include "features/MemoryPStateTable.h"

class SystemAccessor;

// M0 then M1 of the first node. Memory P-states are never written.
class MemoryPStateTableMure : public MemoryPStateTable
{
public:
    explicit MemoryPStateTableMure(SystemAccessor* accessor);

    bool apply() override { return false; }

private:
    SystemAccessor* m_accessor;
};

#endif

#ifndef VANTREL_FEATURES_MEMORYPSTATETABLELISTFACTORYMURE_H
#define VANTREL_FEATURES_MEMORYPSTATETABLELISTFACTORYMURE_H

#include "app/FamilyFactory.h"
#include "features/MemoryPStateTable.h"
#include "features/MemoryPStateTableListFactoryParam.h"

// One table (M0, M1 of the first node); nothing when the machine has no memory P-states.
class MemoryPStateTableListFactoryMure
    : public FamilyFactory<MemoryPStateTable::MemoryPStateTableList, MemoryPStateTableListFactoryParam>
{
public:
    MemoryPStateTableListFactoryMure();
    MemoryPStateTable::MemoryPStateTableList* create(const MemoryPStateTableListFactoryParam& param) override;
};

#endif

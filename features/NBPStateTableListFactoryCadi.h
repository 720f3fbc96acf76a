#ifndef VANTREL_FEATURES_NBPSTATETABLELISTFACTORYCADI_H
#define VANTREL_FEATURES_NBPSTATETABLELISTFACTORYCADI_H

#include "app/FamilyFactory.h"
#include "features/NBPStateTable.h"
#include "features/NBPStateTableListFactoryParam.h"

// One table per node with the asked mode, in node-list order; empty tables stay.
class NBPStateTableListFactoryCadi : public FamilyFactory<NBPStateTable::NBPStateTableList, NBPStateTableListFactoryParam>
{
public:
    NBPStateTableListFactoryCadi();
    NBPStateTable::NBPStateTableList* create(const NBPStateTableListFactoryParam& param) override;
};

#endif

#ifndef VANTREL_FEATURES_NBPSTATETABLELISTFACTORYSORNPIRK_H
#define VANTREL_FEATURES_NBPSTATETABLELISTFACTORYSORNPIRK_H

#include "app/FamilyFactory.h"
#include "features/NBPStateTable.h"
#include "features/NBPStateTableListFactoryParam.h"

// One table for the first node (the mode is not used); nothing when that table is empty.
class NBPStateTableListFactorySornPirk : public FamilyFactory<NBPStateTable::NBPStateTableList, NBPStateTableListFactoryParam>
{
public:
    NBPStateTableListFactorySornPirk();
    NBPStateTable::NBPStateTableList* create(const NBPStateTableListFactoryParam& param) override;
};

#endif

#ifndef VANTREL_FEATURES_MISCFEATUREFACTORYSORNPIRK_H
#define VANTREL_FEATURES_MISCFEATUREFACTORYSORNPIRK_H

#include "app/FamilyFactory.h"
#include "features/MiscFeature.h"

// Hands out the one MiscFeatureSornPirk of the process; the caller must not delete it.
class MiscFeatureFactorySornPirk : public FamilyFactory<MiscFeature, SystemAccessor>
{
public:
    MiscFeatureFactorySornPirk();
    MiscFeature* create(const SystemAccessor& accessor) override;
};

#endif

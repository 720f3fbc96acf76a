#ifndef VANTREL_FEATURES_MISCFEATUREFACTORYMURE_H
#define VANTREL_FEATURES_MISCFEATUREFACTORYMURE_H

#include "app/FamilyFactory.h"
#include "features/MiscFeature.h"

// Hands out the one MiscFeatureMure of the process; the caller must not delete it.
class MiscFeatureFactoryMure : public FamilyFactory<MiscFeature, SystemAccessor>
{
public:
    MiscFeatureFactoryMure();
    MiscFeature* create(const SystemAccessor& accessor) override;
};

#endif

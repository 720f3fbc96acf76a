#ifndef VANTREL_FEATURES_MISCFEATUREFACTORYCADI_H
#define VANTREL_FEATURES_MISCFEATUREFACTORYCADI_H

#include "app/FamilyFactory.h"
#include "features/MiscFeature.h"

// Hands out the one MiscFeatureCadi of the process; the caller must not delete it.
class MiscFeatureFactoryCadi : public FamilyFactory<MiscFeature, SystemAccessor>
{
public:
    MiscFeatureFactoryCadi();
    MiscFeature* create(const SystemAccessor& accessor) override;
};

#endif

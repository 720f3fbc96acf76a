#include "features/MiscFeatureFactoryCadi.h"

#include "features/MiscFeatureCadi.h"

MiscFeatureFactoryCadi::MiscFeatureFactoryCadi()
{
    registerFor(CPUFeatures::Cadi);
}

MiscFeature* MiscFeatureFactoryCadi::create(const SystemAccessor& accessor)
{
    // Made on the first request and kept until exit, like the other per-family
    // singletons; every caller shares it.
    static MiscFeature* instance = new MiscFeatureCadi(&accessor);
    return instance;
}

static MiscFeatureFactoryCadi miscFeatureFactoryCadi;

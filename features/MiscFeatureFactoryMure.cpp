#include "features/MiscFeatureFactoryMure.h"

#include "features/MiscFeatureMure.h"

MiscFeatureFactoryMure::MiscFeatureFactoryMure()
{
    registerFor(CPUFeatures::Mure);
}

MiscFeature* MiscFeatureFactoryMure::create(const SystemAccessor& /*accessor*/)
{
    // Made on the first request and kept until exit, like the other per-family
    // singletons; every caller shares it.
    static MiscFeature* instance = new MiscFeatureMure;
    return instance;
}

static MiscFeatureFactoryMure miscFeatureFactoryMure;

#include "features/MiscFeatureFactorySornPirk.h"

#include "features/MiscFeatureSornPirk.h"

MiscFeatureFactorySornPirk::MiscFeatureFactorySornPirk()
{
    registerFor(CPUFeatures::Sorn);
    registerFor(CPUFeatures::Pirk);
    registerFor(CPUFeatures::Pirk2);
}

MiscFeature* MiscFeatureFactorySornPirk::create(const SystemAccessor& accessor)
{
    // Made on the first request and kept until exit, like the other per-family
    // singletons; every caller shares it.
    static MiscFeature* instance = new MiscFeatureSornPirk(&accessor);
    return instance;
}

static MiscFeatureFactorySornPirk miscFeatureFactorySornPirk;

/*
 * The namespace-scope object registers itself for both Pirk families before use; each create()
 * call returns a freshly allocated STC_Pirk.
 */
#include "features/STCFactory_Pirk.h"

#include "features/STC_Pirk.h"

namespace {

STCFactory_Pirk factory;

} // namespace

STCFactory_Pirk::STCFactory_Pirk()
{
    registerFor(CPUFeatures::Pirk);
    registerFor(CPUFeatures::Pirk2);
}

STC* STCFactory_Pirk::create(const std::pair<const PCI*, const Node*>& param)
{
    return new STC_Pirk(param.first, param.second);
}

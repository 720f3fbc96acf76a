/*
 * Registers a static factory for Vesk as it is constructed; create() returns a new STC_Vesk each
 * time.
 */
#include "features/STCFactory_Vesk.h"

#include "features/STC_Vesk.h"

namespace {

STCFactory_Vesk factory;

} // namespace

STCFactory_Vesk::STCFactory_Vesk()
{
    registerFor(CPUFeatures::Vesk);
}

STC* STCFactory_Vesk::create(const std::pair<const PCI*, const Node*>& param)
{
    return new STC_Vesk(param.first, param.second);
}

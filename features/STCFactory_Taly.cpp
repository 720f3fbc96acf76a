/*
 * Static construction of the factory registers it for Taly; create() builds a new STC_Taly from
 * the pair.
 */
#include "features/STCFactory_Taly.h"

#include "features/STC_Taly.h"

namespace {

STCFactory_Taly factory;

} // namespace

STCFactory_Taly::STCFactory_Taly()
{
    registerFor(CPUFeatures::Taly);
}

STC* STCFactory_Taly::create(const std::pair<const PCI*, const Node*>& param)
{
    return new STC_Taly(param.first, param.second);
}

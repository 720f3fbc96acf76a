/*
 * Registers one file-level factory for Taly during static initialisation; each create call returns
 * a new HTC_Taly.
 */
#include "features/HTCFactory_Taly.h"

#include "features/HTC_Taly.h"

namespace {

HTCFactory_Taly factory;

} // namespace

HTCFactory_Taly::HTCFactory_Taly()
{
    registerFor(CPUFeatures::Taly);
}

HTC* HTCFactory_Taly::create(const std::pair<const PCI*, const Node*>& param)
{
    return new HTC_Taly(param.first, param.second);
}

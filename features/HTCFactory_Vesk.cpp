/*
 * Registers one file-level factory for Vesk during static initialisation; each create call returns
 * a new HTC_Vesk.
 */
#include "features/HTCFactory_Vesk.h"

#include "features/HTC_Vesk.h"

namespace {

HTCFactory_Vesk factory;

} // namespace

HTCFactory_Vesk::HTCFactory_Vesk()
{
    registerFor(CPUFeatures::Vesk);
}

HTC* HTCFactory_Vesk::create(const std::pair<const PCI*, const Node*>& param)
{
    return new HTC_Vesk(param.first, param.second);
}

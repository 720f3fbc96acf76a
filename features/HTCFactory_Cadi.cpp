/*
 * Registers one file-level factory for Cadi and Mure during static initialisation; each create
 * call returns a new HTC_Cadi.
 */
#include "features/HTCFactory_Cadi.h"

#include "features/HTC_Cadi.h"

namespace {

HTCFactory_Cadi factory;

} // namespace

HTCFactory_Cadi::HTCFactory_Cadi()
{
    registerFor(CPUFeatures::Cadi);
    registerFor(CPUFeatures::Mure);
}

HTC* HTCFactory_Cadi::create(const std::pair<const PCI*, const Node*>& param)
{
    return new HTC_Cadi(param.first, param.second);
}

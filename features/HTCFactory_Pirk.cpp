/*
 * Registers one file-level factory for Pirk and Pirk2 during static initialisation; each create
 * call returns a new HTC_Pirk.
 */
#include "features/HTCFactory_Pirk.h"

#include "features/HTC_Pirk.h"

namespace {

HTCFactory_Pirk factory;

} // namespace

HTCFactory_Pirk::HTCFactory_Pirk()
{
    registerFor(CPUFeatures::Pirk);
    registerFor(CPUFeatures::Pirk2);
}

HTC* HTCFactory_Pirk::create(const std::pair<const PCI*, const Node*>& param)
{
    return new HTC_Pirk(param.first, param.second);
}

/*
 * Builds Temperature_Sorn views; constructing the file-scope factory is what registers it, so
 * removing that object drops Sorn support.
 */
#include "features/TemperatureFactory_Sorn.h"

#include "features/Temperature_Sorn.h"

namespace {

TemperatureFactory_Sorn factory;

} // namespace

TemperatureFactory_Sorn::TemperatureFactory_Sorn()
{
    registerFor(CPUFeatures::Sorn);
}

Temperature* TemperatureFactory_Sorn::create(const std::pair<const PCI*, const Node*>& param)
{
    return new Temperature_Sorn(param.first, param.second);
}

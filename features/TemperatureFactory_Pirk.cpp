/*
 * Builds Temperature_Pirk views for two CPU features; the file-scope instance registers itself
 * during static initialisation, so no code here calls it.
 */
#include "features/TemperatureFactory_Pirk.h"

#include "features/Temperature_Pirk.h"

namespace {

TemperatureFactory_Pirk factory;

} // namespace

TemperatureFactory_Pirk::TemperatureFactory_Pirk()
{
    registerFor(CPUFeatures::Pirk);
    registerFor(CPUFeatures::Pirk2);
}

Temperature* TemperatureFactory_Pirk::create(const std::pair<const PCI*, const Node*>& param)
{
    return new Temperature_Pirk(param.first, param.second);
}

/*
 * Builds Temperature_Vesk views; the otherwise unreferenced file-scope factory exists so that its
 * constructor registers it for Vesk.
 */
#include "features/TemperatureFactory_Vesk.h"

#include "features/Temperature_Vesk.h"

namespace {

TemperatureFactory_Vesk factory;

} // namespace

TemperatureFactory_Vesk::TemperatureFactory_Vesk()
{
    registerFor(CPUFeatures::Vesk);
}

Temperature* TemperatureFactory_Vesk::create(const std::pair<const PCI*, const Node*>& param)
{
    return new Temperature_Vesk(param.first, param.second);
}

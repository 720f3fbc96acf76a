/*
 * Builds Temperature_Taly views, with a file-scope factory whose constructor registers it for Taly
 * during static initialisation.
 */
#include "features/TemperatureFactory_Taly.h"

#include "features/Temperature_Taly.h"

namespace {

TemperatureFactory_Taly factory;

} // namespace

TemperatureFactory_Taly::TemperatureFactory_Taly()
{
    registerFor(CPUFeatures::Taly);
}

Temperature* TemperatureFactory_Taly::create(const std::pair<const PCI*, const Node*>& param)
{
    return new Temperature_Taly(param.first, param.second);
}

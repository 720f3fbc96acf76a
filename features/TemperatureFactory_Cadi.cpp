/*
 * One static factory object registers for both Cadi and Mure as it is constructed, and create()
 * gives either family a new Temperature_Cadi.
 */
#include "features/TemperatureFactory_Cadi.h"

#include "features/Temperature_Cadi.h"

namespace {

TemperatureFactory_Cadi factory;

} // namespace

TemperatureFactory_Cadi::TemperatureFactory_Cadi()
{
    registerFor(CPUFeatures::Cadi);
    registerFor(CPUFeatures::Mure);
}

Temperature* TemperatureFactory_Cadi::create(const std::pair<const PCI*, const Node*>& param)
{
    return new Temperature_Cadi(param.first, param.second);
}

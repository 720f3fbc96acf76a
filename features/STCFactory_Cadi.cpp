/*
 * Registers one factory object for two families from its constructor, during static
 * initialisation; create() allocates a new view per call.
 */
#include "features/STCFactory_Cadi.h"

#include "features/STC_Cadi.h"

namespace {

STCFactory_Cadi factory;

} // namespace

STCFactory_Cadi::STCFactory_Cadi()
{
    registerFor(CPUFeatures::Cadi);
    registerFor(CPUFeatures::Mure);
}

STC* STCFactory_Cadi::create(const std::pair<const PCI*, const Node*>& param)
{
    return new STC_Cadi(param.first, param.second);
}

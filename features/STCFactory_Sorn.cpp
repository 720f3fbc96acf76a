/*
 * Constructing the static factory object registers it for Sorn; create() unpacks the pair into a
 * new STC_Sorn.
 */
#include "features/STCFactory_Sorn.h"

#include "features/STC_Sorn.h"

namespace {

STCFactory_Sorn factory;

} // namespace

STCFactory_Sorn::STCFactory_Sorn()
{
    registerFor(CPUFeatures::Sorn);
}

STC* STCFactory_Sorn::create(const std::pair<const PCI*, const Node*>& param)
{
    return new STC_Sorn(param.first, param.second);
}

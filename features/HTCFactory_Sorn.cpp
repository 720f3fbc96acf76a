/*
 * Registers one file-level factory for Sorn during static initialisation; each create call returns
 * a new HTC_Sorn.
 */
#include "features/HTCFactory_Sorn.h"

#include "features/HTC_Sorn.h"

namespace {

HTCFactory_Sorn factory;

} // namespace

HTCFactory_Sorn::HTCFactory_Sorn()
{
    registerFor(CPUFeatures::Sorn);
}

HTC* HTCFactory_Sorn::create(const std::pair<const PCI*, const Node*>& param)
{
    return new HTC_Sorn(param.first, param.second);
}

/*
 * Registers the Cadi factory through a file-local object and creates the controller on request.
 */
#include "highlevel/ui/sysinfo/CPUInfoFactoryCadi.h"

#include "highlevel/ui/sysinfo/CPUInfoControllerCadi.h"

namespace {

// Nothing uses this object by name; its constructor does the registering.
CPUInfoFactoryCadi factory;

} // namespace

CPUInfoFactoryCadi::CPUInfoFactoryCadi()
{
    registerFor(CPUFeatures::Cadi);
}

CPUInfoController* CPUInfoFactoryCadi::create(const CPUInfoFactoryParam& param)
{
    return new CPUInfoControllerCadi(param.systemAccessor, param.systemTransitioner, param.tree,
                                     nullptr);
}

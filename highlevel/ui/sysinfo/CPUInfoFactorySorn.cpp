/*
 * Registers the Sorn factory through a file-local object and creates the controller on request.
 */
#include "highlevel/ui/sysinfo/CPUInfoFactorySorn.h"

#include "highlevel/ui/sysinfo/CPUInfoControllerSorn.h"

namespace {

CPUInfoFactorySorn factory;

} // namespace

CPUInfoFactorySorn::CPUInfoFactorySorn()
{
    registerFor(CPUFeatures::Sorn);
}

CPUInfoController* CPUInfoFactorySorn::create(const CPUInfoFactoryParam& param)
{
    // The constructor already fills param.tree, so the tree must exist by now.
    return new CPUInfoControllerSorn(param.systemAccessor, param.systemTransitioner, param.tree,
                                     nullptr);
}

/*
 * Registers the Pirk factory through a file-local object and creates the controller on request.
 */
#include "highlevel/ui/sysinfo/CPUInfoFactoryPirk.h"

#include "highlevel/ui/sysinfo/CPUInfoControllerPirk.h"

namespace {

CPUInfoFactoryPirk factory;

} // namespace

CPUInfoFactoryPirk::CPUInfoFactoryPirk()
{
    registerFor(CPUFeatures::Pirk);
}

CPUInfoController* CPUInfoFactoryPirk::create(const CPUInfoFactoryParam& param)
{
    // The constructor already fills param.tree, so the tree must exist by now.
    return new CPUInfoControllerPirk(param.systemAccessor, param.systemTransitioner, param.tree,
                                     nullptr);
}

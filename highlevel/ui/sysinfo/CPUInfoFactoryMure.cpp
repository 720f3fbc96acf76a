/*
 * Registers the Mure factory through a file-local object and creates the controller on request.
 */
#include "highlevel/ui/sysinfo/CPUInfoFactoryMure.h"

#include "highlevel/ui/sysinfo/CPUInfoControllerMure.h"

namespace {

// Nothing uses this object by name; its constructor does the registering.
CPUInfoFactoryMure factory;

} // namespace

CPUInfoFactoryMure::CPUInfoFactoryMure()
{
    registerFor(CPUFeatures::Mure);
}

CPUInfoController* CPUInfoFactoryMure::create(const CPUInfoFactoryParam& param)
{
    return new CPUInfoControllerMure(param.systemAccessor, param.systemTransitioner, param.tree,
                                     nullptr);
}

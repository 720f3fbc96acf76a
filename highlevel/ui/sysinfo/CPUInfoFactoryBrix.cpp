/*
 * Registers the Brix factory through a file-local object and creates the controller on request.
 */
#include "highlevel/ui/sysinfo/CPUInfoFactoryBrix.h"

#include "highlevel/ui/sysinfo/CPUInfoControllerBrix.h"

namespace {

// Nothing uses this object by name; its constructor does the registering.
CPUInfoFactoryBrix factory;

} // namespace

CPUInfoFactoryBrix::CPUInfoFactoryBrix()
{
    registerFor(CPUFeatures::Brix);
}

CPUInfoController* CPUInfoFactoryBrix::create(const CPUInfoFactoryParam& param)
{
    return new CPUInfoControllerBrix(param.systemAccessor, param.systemTransitioner, param.tree,
                                     nullptr);
}

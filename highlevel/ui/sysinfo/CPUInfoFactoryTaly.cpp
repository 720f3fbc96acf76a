/*
 * Registers the Taly factory through a file-local object and creates the controller on request.
 */
#include "highlevel/ui/sysinfo/CPUInfoFactoryTaly.h"

#include "highlevel/ui/sysinfo/CPUInfoControllerTaly.h"

namespace {

CPUInfoFactoryTaly factory;

} // namespace

CPUInfoFactoryTaly::CPUInfoFactoryTaly()
{
    registerFor(CPUFeatures::Taly);
}

CPUInfoController* CPUInfoFactoryTaly::create(const CPUInfoFactoryParam& param)
{
    // The constructor uses the accessor and the tree at once, so both must be ready.
    return new CPUInfoControllerTaly(param.systemAccessor, param.systemTransitioner, param.tree,
                                     nullptr);
}

/*
 * Registers one file-wide factory object for the Vesk family during static initialisation, so that
 * FamilyFactory can find it and call create without naming this class.
 */
#include "highlevel/ui/sysinfo/CPUInfoFactoryVesk.h"

#include "highlevel/ui/sysinfo/CPUInfoControllerVesk.h"

namespace {

CPUInfoFactoryVesk factory;

} // namespace

CPUInfoFactoryVesk::CPUInfoFactoryVesk()
{
    registerFor(CPUFeatures::Vesk);
}

CPUInfoController* CPUInfoFactoryVesk::create(const CPUInfoFactoryParam& param)
{
    return new CPUInfoControllerVesk(param.systemAccessor, param.systemTransitioner, param.tree,
                                     nullptr);
}

/*
 * Declares a factory that overrides create to turn one CPUInfoFactoryParam into a
 * CPUInfoController, the common base type through which callers hold the resulting tree
 * controller.
 */
#ifndef VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOFACTORYTALY_H
#define VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOFACTORYTALY_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/sysinfo/CPUInfoController.h"
#include "highlevel/ui/sysinfo/CPUInfoFactoryParam.h"

// Makes the Taly "CPU Info" tree for Taly machines.
class CPUInfoFactoryTaly : public FamilyFactory<CPUInfoController, CPUInfoFactoryParam>
{
public:
    CPUInfoFactoryTaly();
    CPUInfoController* create(const CPUInfoFactoryParam& param) override;
};

#endif

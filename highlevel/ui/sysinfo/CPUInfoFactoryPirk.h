/*
 * Declares a factory that registers itself for its family when constructed.
 */
#ifndef VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOFACTORYPIRK_H
#define VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOFACTORYPIRK_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/sysinfo/CPUInfoController.h"
#include "highlevel/ui/sysinfo/CPUInfoFactoryParam.h"

// Makes the Pirk "CPU Info" tree for Pirk machines.
class CPUInfoFactoryPirk : public FamilyFactory<CPUInfoController, CPUInfoFactoryParam>
{
public:
    CPUInfoFactoryPirk();
    // Returns a new controller on each call and keeps no pointer to it.
    CPUInfoController* create(const CPUInfoFactoryParam& param) override;
};

#endif

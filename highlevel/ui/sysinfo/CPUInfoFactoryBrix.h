/*
 * Declares a factory that registers itself for its family when constructed.
 */
#ifndef VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOFACTORYBRIX_H
#define VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOFACTORYBRIX_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/sysinfo/CPUInfoController.h"
#include "highlevel/ui/sysinfo/CPUInfoFactoryParam.h"

// Makes the Brix "CPU Info" tree for Brix machines.
class CPUInfoFactoryBrix : public FamilyFactory<CPUInfoController, CPUInfoFactoryParam>
{
public:
    CPUInfoFactoryBrix();
    // Returns a new controller on each call and keeps no pointer to it.
    CPUInfoController* create(const CPUInfoFactoryParam& param) override;
};

#endif

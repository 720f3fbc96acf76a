/*
 * Declares a factory that registers itself for its family when constructed.
 */
#ifndef VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOFACTORYMURE_H
#define VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOFACTORYMURE_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/sysinfo/CPUInfoController.h"
#include "highlevel/ui/sysinfo/CPUInfoFactoryParam.h"

// Makes the Mure "CPU Info" tree for Mure machines.
class CPUInfoFactoryMure : public FamilyFactory<CPUInfoController, CPUInfoFactoryParam>
{
public:
    CPUInfoFactoryMure();
    // Returns a new controller on each call and keeps no pointer to it.
    CPUInfoController* create(const CPUInfoFactoryParam& param) override;
};

#endif

/*
 * Declares a factory whose constructor registers it for its processor family, after which
 * FamilyFactory can reach create through the base class without knowing the concrete type.
 */
#ifndef VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOFACTORYVESK_H
#define VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOFACTORYVESK_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/sysinfo/CPUInfoController.h"
#include "highlevel/ui/sysinfo/CPUInfoFactoryParam.h"

// Makes the Vesk "CPU Info" tree for Vesk machines.
class CPUInfoFactoryVesk : public FamilyFactory<CPUInfoController, CPUInfoFactoryParam>
{
public:
    CPUInfoFactoryVesk();
    CPUInfoController* create(const CPUInfoFactoryParam& param) override;
};

#endif

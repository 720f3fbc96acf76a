/*
 * Declares the factory that makes the per-CPU boost page on Cadi.
 */
#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGFACTORYCADI_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGFACTORYCADI_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/settings/PerCPUBoostConfigController.h"
#include "highlevel/ui/settings/PerCPUBoostConfigParam.h"

class PerCPUBoostConfigFactoryCadi : public FamilyFactory<PerCPUBoostConfigController, PerCPUBoostConfigParam>
{
public:
    PerCPUBoostConfigFactoryCadi();
    /* Each call makes a new page, with param.parent as its Qt parent. */
    PerCPUBoostConfigController* create(const PerCPUBoostConfigParam& param) override;
};

#endif

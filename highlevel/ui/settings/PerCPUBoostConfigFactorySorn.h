/*
 * Declares the factory that makes the per-CPU boost page on Sorn.
 */
#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGFACTORYSORN_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGFACTORYSORN_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/settings/PerCPUBoostConfigController.h"
#include "highlevel/ui/settings/PerCPUBoostConfigParam.h"

class PerCPUBoostConfigFactorySorn : public FamilyFactory<PerCPUBoostConfigController, PerCPUBoostConfigParam>
{
public:
    PerCPUBoostConfigFactorySorn();
    /* Each call makes a new page, with param.parent as its Qt parent. */
    PerCPUBoostConfigController* create(const PerCPUBoostConfigParam& param) override;
};

#endif

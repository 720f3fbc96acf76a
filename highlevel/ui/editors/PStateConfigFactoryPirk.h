#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGFACTORYPIRK_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGFACTORYPIRK_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/editors/PStateConfigController.h"
#include "highlevel/ui/editors/PStateConfigParam.h"

// Makes the Pirk P-state page, for Pirk and Pirk2 alike.
class PStateConfigFactoryPirk : public FamilyFactory<PStateConfigController, PStateConfigParam>
{
public:
    PStateConfigFactoryPirk();
    PStateConfigController* create(const PStateConfigParam& param) override;
};

#endif

/*
 * Declares the FamilyFactory specialisation behind Mure's NB page: constructing it registers the
 * family, and callers of create() see just the base controller type.
 */
#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATECONFIGFACTORYMURE_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATECONFIGFACTORYMURE_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/editors/NBPStateConfigController.h"
#include "highlevel/ui/editors/NBPStateConfigParam.h"

// Makes the NB page of Mure.
class NBPStateConfigFactoryMure : public FamilyFactory<NBPStateConfigController, NBPStateConfigParam>
{
public:
    NBPStateConfigFactoryMure();
    NBPStateConfigController* create(const NBPStateConfigParam& param) override;
};

#endif

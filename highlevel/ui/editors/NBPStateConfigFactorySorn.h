/*
 * Declares a single factory that serves three families: its constructor registers it once for
 * each, and create() gives them the same kind of controller.
 */
#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATECONFIGFACTORYSORN_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATECONFIGFACTORYSORN_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/editors/NBPStateConfigController.h"
#include "highlevel/ui/editors/NBPStateConfigParam.h"

// Makes the NB page of Sorn, Pirk and Pirk2.
class NBPStateConfigFactorySorn : public FamilyFactory<NBPStateConfigController, NBPStateConfigParam>
{
public:
    NBPStateConfigFactorySorn();
    NBPStateConfigController* create(const NBPStateConfigParam& param) override;
};

#endif

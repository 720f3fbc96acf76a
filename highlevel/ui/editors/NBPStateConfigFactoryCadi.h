/*
 * Ties the shared FamilyFactory template to the NB page: the constructor registers the family, and
 * create() returns a new controller as the common page type.
 */
#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATECONFIGFACTORYCADI_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATECONFIGFACTORYCADI_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/editors/NBPStateConfigController.h"
#include "highlevel/ui/editors/NBPStateConfigParam.h"

// Makes the NB page of Cadi.
class NBPStateConfigFactoryCadi : public FamilyFactory<NBPStateConfigController, NBPStateConfigParam>
{
public:
    NBPStateConfigFactoryCadi();
    NBPStateConfigController* create(const NBPStateConfigParam& param) override;
};

#endif

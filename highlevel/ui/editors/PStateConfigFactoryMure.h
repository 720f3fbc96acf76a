/*
 * Declares a factory that registers itself in its constructor, so one static object suffices.
 */
#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGFACTORYMURE_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGFACTORYMURE_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/editors/PStateConfigController.h"
#include "highlevel/ui/editors/PStateConfigParam.h"

// Makes the Mure P-state page.
class PStateConfigFactoryMure : public FamilyFactory<PStateConfigController, PStateConfigParam>
{
public:
    PStateConfigFactoryMure();
    // Each call makes a new page, with param.parent passed as its parent.
    PStateConfigController* create(const PStateConfigParam& param) override;
};

#endif

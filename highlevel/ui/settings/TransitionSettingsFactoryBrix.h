/*
 * Declares the factory that ties the Brix family to its settings page: the constructor registers
 * it, and create() makes a page from the parameters it is given.
 */
#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSFACTORYBRIX_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSFACTORYBRIX_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/settings/TransitionSettingsController.h"
#include "highlevel/ui/settings/TransitionSettingsParams.h"

// Makes the Brix transition settings page (Brix).
class TransitionSettingsFactoryBrix : public FamilyFactory<TransitionSettingsController, TransitionSettingsParams>
{
public:
    TransitionSettingsFactoryBrix();
    TransitionSettingsController* create(const TransitionSettingsParams& params) override;
};

#endif

/*
 * Declares a factory whose constructor does the registering, so an instance must exist before a
 * controller can be requested for this family.
 */
#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSFACTORYSORN_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSFACTORYSORN_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/settings/TransitionSettingsController.h"
#include "highlevel/ui/settings/TransitionSettingsParams.h"

// Makes the Sorn transition settings page (Sorn).
class TransitionSettingsFactorySorn : public FamilyFactory<TransitionSettingsController, TransitionSettingsParams>
{
public:
    TransitionSettingsFactorySorn();
    // Allocates a new controller on each call; the factory keeps no pointer to it.
    TransitionSettingsController* create(const TransitionSettingsParams& params) override;
};

#endif

/*
 * Declares a factory whose constructor does the registering, so an instance must exist before a
 * controller can be requested for this family.
 */
#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSFACTORYVESK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSFACTORYVESK_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/settings/TransitionSettingsController.h"
#include "highlevel/ui/settings/TransitionSettingsParams.h"

// Makes the Vesk transition settings page (Vesk).
class TransitionSettingsFactoryVesk : public FamilyFactory<TransitionSettingsController, TransitionSettingsParams>
{
public:
    TransitionSettingsFactoryVesk();
    // Allocates a new controller on each call; the factory keeps no pointer to it.
    TransitionSettingsController* create(const TransitionSettingsParams& params) override;
};

#endif

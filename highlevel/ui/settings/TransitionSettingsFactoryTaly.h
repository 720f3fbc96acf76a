/*
 * Declares a factory whose constructor does the registering, so an instance must exist before a
 * controller can be requested for this family.
 */
#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSFACTORYTALY_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSFACTORYTALY_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/settings/TransitionSettingsController.h"
#include "highlevel/ui/settings/TransitionSettingsParams.h"

// Makes the Taly transition settings page (Taly).
class TransitionSettingsFactoryTaly : public FamilyFactory<TransitionSettingsController, TransitionSettingsParams>
{
public:
    TransitionSettingsFactoryTaly();
    // Allocates a new controller on each call; the factory keeps no pointer to it.
    TransitionSettingsController* create(const TransitionSettingsParams& params) override;
};

#endif

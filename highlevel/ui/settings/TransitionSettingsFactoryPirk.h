/*
 * Declares a factory that registers itself under two family values in its constructor and answers
 * both with the same controller class.
 */
#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSFACTORYPIRK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSFACTORYPIRK_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/settings/TransitionSettingsController.h"
#include "highlevel/ui/settings/TransitionSettingsParams.h"

// Makes the Pirk transition settings page (Pirk, Pirk2).
class TransitionSettingsFactoryPirk : public FamilyFactory<TransitionSettingsController, TransitionSettingsParams>
{
public:
    TransitionSettingsFactoryPirk();
    // Allocates a new controller on each call; the factory keeps no pointer to it.
    TransitionSettingsController* create(const TransitionSettingsParams& params) override;
};

#endif

/*
 * Ties one CPUFeatures value to the Vesk controller class.
 */
#include "highlevel/ui/settings/TransitionSettingsFactoryVesk.h"

#include "highlevel/ui/settings/TransitionSettingsControllerVesk.h"

TransitionSettingsFactoryVesk::TransitionSettingsFactoryVesk()
{
    registerFor(CPUFeatures::Vesk);
}

TransitionSettingsController* TransitionSettingsFactoryVesk::create(const TransitionSettingsParams& params)
{
    return new TransitionSettingsControllerVesk(params.systemAccessor, params.tables, params.parent);
}

// Nothing in this file uses the object by name; constructing it is what performs the registration.
static TransitionSettingsFactoryVesk transitionSettingsFactoryVesk;

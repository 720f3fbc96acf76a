/*
 * Ties one CPUFeatures value to the Cadi controller class.
 */
#include "highlevel/ui/settings/TransitionSettingsFactoryCadi.h"

#include "highlevel/ui/settings/TransitionSettingsControllerCadi.h"

TransitionSettingsFactoryCadi::TransitionSettingsFactoryCadi()
{
    registerFor(CPUFeatures::Cadi);
}

TransitionSettingsController* TransitionSettingsFactoryCadi::create(const TransitionSettingsParams& params)
{
    return new TransitionSettingsControllerCadi(params.systemAccessor, params.tables, params.parent);
}

// Nothing in this file uses the object by name; constructing it is what performs the registration.
static TransitionSettingsFactoryCadi transitionSettingsFactoryCadi;

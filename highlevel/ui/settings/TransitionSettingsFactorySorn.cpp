/*
 * Ties one CPUFeatures value to the Sorn controller class.
 */
#include "highlevel/ui/settings/TransitionSettingsFactorySorn.h"

#include "highlevel/ui/settings/TransitionSettingsControllerSorn.h"

TransitionSettingsFactorySorn::TransitionSettingsFactorySorn()
{
    registerFor(CPUFeatures::Sorn);
}

TransitionSettingsController* TransitionSettingsFactorySorn::create(const TransitionSettingsParams& params)
{
    return new TransitionSettingsControllerSorn(params.systemAccessor, params.tables, params.parent);
}

// Nothing in this file uses the object by name; constructing it is what performs the registration.
static TransitionSettingsFactorySorn transitionSettingsFactorySorn;

/*
 * Ties one CPUFeatures value to the Taly controller class.
 */
#include "highlevel/ui/settings/TransitionSettingsFactoryTaly.h"

#include "highlevel/ui/settings/TransitionSettingsControllerTaly.h"

TransitionSettingsFactoryTaly::TransitionSettingsFactoryTaly()
{
    registerFor(CPUFeatures::Taly);
}

TransitionSettingsController* TransitionSettingsFactoryTaly::create(const TransitionSettingsParams& params)
{
    return new TransitionSettingsControllerTaly(params.systemAccessor, params.tables, params.parent);
}

// Nothing in this file uses the object by name; constructing it is what performs the registration.
static TransitionSettingsFactoryTaly transitionSettingsFactoryTaly;

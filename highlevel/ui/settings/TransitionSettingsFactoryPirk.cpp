/*
 * Ties two CPUFeatures values to the same Pirk controller class.
 */
#include "highlevel/ui/settings/TransitionSettingsFactoryPirk.h"

#include "highlevel/ui/settings/TransitionSettingsControllerPirk.h"

TransitionSettingsFactoryPirk::TransitionSettingsFactoryPirk()
{
    registerFor(CPUFeatures::Pirk);
    // One factory object serves both values, so create() cannot tell which one was asked for.
    registerFor(CPUFeatures::Pirk2);
}

TransitionSettingsController* TransitionSettingsFactoryPirk::create(const TransitionSettingsParams& params)
{
    return new TransitionSettingsControllerPirk(params.systemAccessor, params.tables, params.parent);
}

static TransitionSettingsFactoryPirk transitionSettingsFactoryPirk;

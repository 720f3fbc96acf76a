/*
 * Registers a factory for CPUFeatures::Brix and builds a new controller on each create() call.
 */
#include "highlevel/ui/settings/TransitionSettingsFactoryBrix.h"

#include "highlevel/ui/settings/TransitionSettingsControllerBrix.h"

TransitionSettingsFactoryBrix::TransitionSettingsFactoryBrix()
{
    registerFor(CPUFeatures::Brix);
}

TransitionSettingsController* TransitionSettingsFactoryBrix::create(const TransitionSettingsParams& params)
{
    return new TransitionSettingsControllerBrix(params.systemAccessor, params.tables, params.parent);
}

// Constructing this object is what registers the factory; nothing else names it.
static TransitionSettingsFactoryBrix transitionSettingsFactoryBrix;

/*
 * Registers one factory for two families, Pirk and Pirk2, during static initialisation and makes
 * the same page class for both.
 */
#include "highlevel/ui/editors/PStateConfigFactoryPirk.h"

#include "highlevel/ui/editors/PStateConfigControllerPirk.h"

PStateConfigFactoryPirk::PStateConfigFactoryPirk()
{
    registerFor(CPUFeatures::Pirk);
    registerFor(CPUFeatures::Pirk2);
}

PStateConfigController* PStateConfigFactoryPirk::create(const PStateConfigParam& param)
{
    return new PStateConfigControllerPirk(param.accessor, param.tables, param.parent);
}

// Constructing this object performs both registrations.
static PStateConfigFactoryPirk pstateConfigFactoryPirk;

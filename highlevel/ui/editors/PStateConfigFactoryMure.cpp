/*
 * Registers the Mure family during static initialisation and makes its page on request.
 */
#include "highlevel/ui/editors/PStateConfigFactoryMure.h"

#include "highlevel/ui/editors/PStateConfigControllerMure.h"

PStateConfigFactoryMure::PStateConfigFactoryMure()
{
    registerFor(CPUFeatures::Mure);
}

PStateConfigController* PStateConfigFactoryMure::create(const PStateConfigParam& param)
{
    return new PStateConfigControllerMure(param.accessor, param.tables, param.parent);
}

// Constructing this object is what performs the registration.
static PStateConfigFactoryMure pstateConfigFactoryMure;

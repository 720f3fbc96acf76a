/*
 * Registers the Vesk family during static initialisation and makes its page on request.
 */
#include "highlevel/ui/editors/PStateConfigFactoryVesk.h"

#include "highlevel/ui/editors/PStateConfigControllerVesk.h"

PStateConfigFactoryVesk::PStateConfigFactoryVesk()
{
    registerFor(CPUFeatures::Vesk);
}

PStateConfigController* PStateConfigFactoryVesk::create(const PStateConfigParam& param)
{
    return new PStateConfigControllerVesk(param.accessor, param.tables, param.parent);
}

// Constructing this object is what performs the registration.
static PStateConfigFactoryVesk pstateConfigFactoryVesk;

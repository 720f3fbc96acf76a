/*
 * Registers the Brix family during static initialisation and makes its page on request.
 */
#include "highlevel/ui/editors/PStateConfigFactoryBrix.h"

#include "highlevel/ui/editors/PStateConfigControllerBrix.h"

PStateConfigFactoryBrix::PStateConfigFactoryBrix()
{
    registerFor(CPUFeatures::Brix);
}

PStateConfigController* PStateConfigFactoryBrix::create(const PStateConfigParam& param)
{
    return new PStateConfigControllerBrix(param.accessor, param.tables, param.parent);
}

// Constructing this object is what performs the registration.
static PStateConfigFactoryBrix pstateConfigFactoryBrix;

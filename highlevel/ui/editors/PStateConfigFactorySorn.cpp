/*
 * Registers the Sorn family during static initialisation and makes its page on request.
 */
#include "highlevel/ui/editors/PStateConfigFactorySorn.h"

#include "highlevel/ui/editors/PStateConfigControllerSorn.h"

PStateConfigFactorySorn::PStateConfigFactorySorn()
{
    registerFor(CPUFeatures::Sorn);
}

PStateConfigController* PStateConfigFactorySorn::create(const PStateConfigParam& param)
{
    return new PStateConfigControllerSorn(param.accessor, param.tables, param.parent);
}

// Constructing this object is what performs the registration.
static PStateConfigFactorySorn pstateConfigFactorySorn;

/*
 * Registers the Cadi family during static initialisation and makes its page on request.
 */
#include "highlevel/ui/editors/PStateConfigFactoryCadi.h"

#include "highlevel/ui/editors/PStateConfigControllerCadi.h"

PStateConfigFactoryCadi::PStateConfigFactoryCadi()
{
    registerFor(CPUFeatures::Cadi);
}

PStateConfigController* PStateConfigFactoryCadi::create(const PStateConfigParam& param)
{
    return new PStateConfigControllerCadi(param.accessor, param.tables, param.parent);
}

// Constructing this object is what performs the registration.
static PStateConfigFactoryCadi pstateConfigFactoryCadi;

/*
 * Registers the Taly family during static initialisation and makes its page on request.
 */
#include "highlevel/ui/editors/PStateConfigFactoryTaly.h"

#include "highlevel/ui/editors/PStateConfigControllerTaly.h"

PStateConfigFactoryTaly::PStateConfigFactoryTaly()
{
    registerFor(CPUFeatures::Taly);
}

PStateConfigController* PStateConfigFactoryTaly::create(const PStateConfigParam& param)
{
    return new PStateConfigControllerTaly(param.accessor, param.tables, param.parent);
}

// Constructing this object is what performs the registration.
static PStateConfigFactoryTaly pstateConfigFactoryTaly;

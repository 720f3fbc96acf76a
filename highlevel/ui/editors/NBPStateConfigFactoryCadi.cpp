/*
 * Registers the Cadi family through a static object during static initialisation, so that create()
 * can later build that family's NB page on request.
 */
#include "highlevel/ui/editors/NBPStateConfigFactoryCadi.h"

#include "highlevel/ui/editors/NBPStateConfigControllerCadi.h"

NBPStateConfigFactoryCadi::NBPStateConfigFactoryCadi()
{
    registerFor(CPUFeatures::Cadi);
}

NBPStateConfigController* NBPStateConfigFactoryCadi::create(const NBPStateConfigParam& param)
{
    return new NBPStateConfigControllerCadi(param.accessor, param.tables, param.parent);
}

static NBPStateConfigFactoryCadi nbPStateConfigFactoryCadi;

/*
 * Registers the Mure family when its static object is constructed; create() then makes a new page
 * from the three pointers in the parameter.
 */
#include "highlevel/ui/editors/NBPStateConfigFactoryMure.h"

#include "highlevel/ui/editors/NBPStateConfigControllerMure.h"

NBPStateConfigFactoryMure::NBPStateConfigFactoryMure()
{
    registerFor(CPUFeatures::Mure);
}

NBPStateConfigController* NBPStateConfigFactoryMure::create(const NBPStateConfigParam& param)
{
    return new NBPStateConfigControllerMure(param.accessor, param.tables, param.parent);
}

static NBPStateConfigFactoryMure nbPStateConfigFactoryMure;

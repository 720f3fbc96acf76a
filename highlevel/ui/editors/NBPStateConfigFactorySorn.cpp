/*
 * Registers one factory object for three families during static initialisation. The controller
 * that create() returns has already run its editor's first refresh, so timer names filled after
 * its construction would miss that refresh.
 */
#include "highlevel/ui/editors/NBPStateConfigFactorySorn.h"

#include "highlevel/ui/editors/NBPStateConfigControllerSorn.h"
#include "highlevel/ui/editors/NBPStateSornTexts.h"

NBPStateConfigFactorySorn::NBPStateConfigFactorySorn()
{
    registerFor(CPUFeatures::Sorn);
    registerFor(CPUFeatures::Pirk);
    registerFor(CPUFeatures::Pirk2);
}

// The page's timer boxes list these names, so they are filled first.
NBPStateConfigController* NBPStateConfigFactorySorn::create(const NBPStateConfigParam& param)
{
    fillResidencyTimerNames();
    fillC0TimerNames();
    return new NBPStateConfigControllerSorn(param.accessor, param.tables, param.parent);
}

static NBPStateConfigFactorySorn nbPStateConfigFactorySorn;

#include "pstates/PStatePrinterFactoryVesk.h"

#include "pstates/PStatePrinterVesk.h"

PStatePrinterFactoryVesk::PStatePrinterFactoryVesk()
{
    registerFor(CPUFeatures::Vesk);
    registerFor(CPUFeatures::Sorn);
    registerFor(CPUFeatures::Pirk);
    registerFor(CPUFeatures::Cadi);
    registerFor(CPUFeatures::Mure);
    registerFor(CPUFeatures::Pirk2);
}

// The printer only reads through the accessor; the registry hands it out by const
// reference.
PStatePrinter* PStatePrinterFactoryVesk::create(const SystemAccessor& accessor)
{
    return new PStatePrinterVesk(const_cast<SystemAccessor*>(&accessor));
}

static PStatePrinterFactoryVesk pstatePrinterFactoryVesk;

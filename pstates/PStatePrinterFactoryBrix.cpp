#include "pstates/PStatePrinterFactoryBrix.h"

#include "pstates/PStatePrinterBrix.h"

PStatePrinterFactoryBrix::PStatePrinterFactoryBrix()
{
    registerFor(CPUFeatures::Brix);
}

// The printer only reads through the accessor; the registry hands it out by const
// reference.
PStatePrinter* PStatePrinterFactoryBrix::create(const SystemAccessor& accessor)
{
    return new PStatePrinterBrix(const_cast<SystemAccessor*>(&accessor));
}

static PStatePrinterFactoryBrix pstatePrinterFactoryBrix;

#include "pstates/PStatePrinterFactoryTaly.h"

#include "pstates/PStatePrinterTaly.h"

PStatePrinterFactoryTaly::PStatePrinterFactoryTaly()
{
    registerFor(CPUFeatures::Taly);
}

// The printer only reads through the accessor; the registry hands it out by const
// reference.
PStatePrinter* PStatePrinterFactoryTaly::create(const SystemAccessor& accessor)
{
    return new PStatePrinterTaly(const_cast<SystemAccessor*>(&accessor));
}

static PStatePrinterFactoryTaly pstatePrinterFactoryTaly;

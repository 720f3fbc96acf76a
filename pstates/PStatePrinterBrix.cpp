/*
 * Hands the shared Taly row code a fixed index text and requests masking.
 */
#include "pstates/PStatePrinterBrix.h"

PStatePrinterBrix::PStatePrinterBrix(SystemAccessor* accessor)
    : PStatePrinterTaly(accessor)
{
}

void PStatePrinterBrix::printRow(const CorePState& pstate, std::ostream& out) const
{
    printColumns(pstate, indexText("N/A"), true, out);
}

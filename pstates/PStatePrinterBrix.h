#ifndef VANTREL_PSTATES_PSTATEPRINTERBRIX_H
#define VANTREL_PSTATES_PSTATEPRINTERBRIX_H

#include "pstates/PStatePrinterTaly.h"

// The dump of Brix tables: as Taly's, but the index column reads "N/A" (Brix P-states have
// no index) and XPSS Control and Status are written with their masks applied.
class PStatePrinterBrix : public PStatePrinterTaly
{
public:
    explicit PStatePrinterBrix(SystemAccessor* accessor);

    void printRow(const CorePState& pstate, std::ostream& out) const override;
};

#endif

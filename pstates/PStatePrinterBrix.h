#ifndef VANTREL_PSTATES_PSTATEPRINTERBRIX_H
#define VANTREL_PSTATES_PSTATEPRINTERBRIX_H

#include "pstates/PStatePrinter.h"

class SystemAccessor;

// The dump of Brix tables: the index column reads "N/A" (Brix P-states have no index),
// the NB columns follow, and XPSS Control and Status are written with their masks applied.
class PStatePrinterBrix : public PStatePrinter
{
public:
    explicit PStatePrinterBrix(SystemAccessor* accessor);

    void printRow(const CorePState& pstate, std::ostream& out) const override;
    void printTable(const CorePStateTable& table, std::ostream& out) const override;
    void printAll(const CorePStateTable::CorePStateTableList& tables, std::ostream& out) const override;

private:
    SystemAccessor* m_accessor;
};

#endif

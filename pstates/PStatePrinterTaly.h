#ifndef VANTREL_PSTATES_PSTATEPRINTERTALY_H
#define VANTREL_PSTATES_PSTATEPRINTERTALY_H

#include "pstates/PStatePrinter.h"

class SystemAccessor;

// The dump of Taly tables: one index column (the P-state's index) and the NB columns.
class PStatePrinterTaly : public PStatePrinter
{
public:
    explicit PStatePrinterTaly(SystemAccessor* accessor);

    void printRow(const CorePState& pstate, std::ostream& out) const override;
    void printTable(const CorePStateTable& table, std::ostream& out) const override;
    void printAll(const CorePStateTable::CorePStateTableList& tables, std::ostream& out) const override;

private:
    SystemAccessor* m_accessor;
};

#endif

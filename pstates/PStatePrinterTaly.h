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

protected:
    // One row after the given index column; withMasks applies the XPSS masks to Control
    // and Status.
    void printColumns(const CorePState& pstate, const std::string& index, bool withMasks,
                      std::ostream& out) const;
    static std::string indexText(const std::string& text);

private:
    SystemAccessor* m_accessor;
};

#endif

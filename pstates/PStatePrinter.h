#ifndef VANTREL_PSTATES_PSTATEPRINTER_H
#define VANTREL_PSTATES_PSTATEPRINTER_H

#include "pstates/CorePStateTable.h"

#include <ostream>

class CorePState;

// Writes core P-state tables as comma-separated text: a "PState source: " line, then per
// table a processor line, a column header and one row per P-state. Made through
// FamilyFactory<PStatePrinter, SystemAccessor>; writes only to the stream.
class PStatePrinter
{
public:
    virtual ~PStatePrinter();

    virtual void printRow(const CorePState& pstate, std::ostream& out) const = 0;
    virtual void printTable(const CorePStateTable& table, std::ostream& out) const = 0;
    // The whole dump. An empty list writes the source line alone; an empty table is
    // skipped.
    virtual void printAll(const CorePStateTable::CorePStateTableList& tables,
                          std::ostream& out) const = 0;

protected:
    PStatePrinter() = default;
};

#endif

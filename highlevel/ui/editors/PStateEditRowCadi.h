#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWCADI_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWCADI_H

#include "highlevel/ui/editors/PStateEditRowOf.h"
#include "pstates/CorePStateCadi.h"

#include <set>

class CorePStateTable;
class CorePStateTableCadi;

// One row of a Cadi edit view: a private copy of its P-state and the widgets of its cells.
// The current is shown, never edited. A family whose P-states and tables derive from Cadi's
// (Mure) derives its row from this one and gives its own P-state through build.
class PStateEditRowCadi : public PStateEditRowOf<CorePStateCadi>
{
    Q_OBJECT

public:
    // The register ranges of the codes; the lists leave out FID 30h-3Fh and DID 5-7.
    static constexpr unsigned FID_MAX = 0x3F;
    static constexpr unsigned DID_MAX = 0x07;
    static constexpr unsigned VID_MAX = 0x7F;

    enum Column { Enable, CpuVid, CpuDid, CpuFid, NbPState, Frequency, Voltage, Current, ColumnCount };

    // Inserts table-widget row index and fills its cells; pstate null makes a new P-state.
    // Throws std::runtime_error for a table or P-state of another family.
    PStateEditRowCadi(int index, SystemAccessor* accessor, QTableWidget* tableWidget, CorePStateTable* table,
                      CorePStateCadi* pstate, bool allowUnfusedValues);

    static const std::set<unsigned>& fidCodesLeftOut();
    static const std::set<unsigned>& didCodesLeftOut();

protected:
    // A row without cells: the family's constructor checks its table and gives its P-state
    // through build.
    PStateEditRowCadi(SystemAccessor* accessor, QTableWidget* tableWidget);

    // Takes the row's own P-state (own) and inserts table-widget row index with its cells. A
    // made P-state (a new row) takes the table's highest VID and the index's numbers first.
    void build(int index, const CorePStateTableCadi& table, CorePStateCadi* own, bool made,
               bool allowUnfusedValues);
};

#endif

#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWSORN_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWSORN_H

#include "highlevel/ui/editors/PStateEditRowOf.h"
#include "pstates/CorePStateSorn.h"

#include <set>

class CorePStateTable;

// One row of a Sorn edit view: a private copy of its P-state and the widgets of its cells.
// IddDiv, IddValue and the current are shown, never edited.
class PStateEditRowSorn : public PStateEditRowOf<CorePStateSorn>
{
    Q_OBJECT

public:
    static constexpr unsigned FID_MAX = 0x1F;
    // DID codes 0-8 have a divisor, and so has 0Eh (16); the others are left out.
    static constexpr unsigned DID_MAX = 0x0F;
    static constexpr unsigned VID_MAX = 0x7F;

    enum Column { Enable, FID, DID, VID, IddDiv, IddValue, Frequency, Voltage, Current, ColumnCount };

    // Inserts table-widget row index and fills its cells; pstate null makes a new P-state.
    // Throws std::runtime_error for a table or P-state of another family.
    PStateEditRowSorn(int index, SystemAccessor* accessor, QTableWidget* tableWidget, CorePStateTable* table,
                      CorePStateSorn* pstate, bool allowUnfusedValues);

    // The DID codes without a divisor.
    static const std::set<unsigned>& didCodesLeftOut();
};

#endif

#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWPIRK_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWPIRK_H

#include "highlevel/ui/editors/PStateEditRowOf.h"
#include "pstates/CorePStatePirk.h"

class CorePStateTable;

// One row of a Pirk edit view: a private copy of its P-state and the widgets of its cells.
// IddDiv, IddValue and the current are shown, never edited.
class PStateEditRowPirk : public PStateEditRowOf<CorePStatePirk>
{
    Q_OBJECT

public:
    // Fused lists and the full register ranges of the two divisor codes.
    static constexpr unsigned DIDMSD_FUSED_MAX = 0x19;
    static constexpr unsigned DIDMSD_MAX = 0x1F;
    static constexpr unsigned DIDLSD_FUSED_MAX = 0x03;
    static constexpr unsigned DIDLSD_MAX = 0x0F;
    static constexpr unsigned VID_MAX = 0x7F;

    enum Column { Enable, DIDMSD, DIDLSD, VID, IddDiv, IddValue, Frequency, Voltage, Current, ColumnCount };

    // Inserts table-widget row index and fills its cells; pstate null makes a new P-state.
    // Throws std::runtime_error for a table or P-state of another family.
    PStateEditRowPirk(int index, SystemAccessor* accessor, QTableWidget* tableWidget, CorePStateTable* table,
                      CorePStatePirk* pstate, bool allowUnfusedValues);

    // The boosted count the indexes follow: node 0's, and 0 on a Pirk2, which boosts no
    // P-state register.
    static int boostStates(SystemAccessor* accessor);

protected:
    int boostStates() const override;
};

#endif

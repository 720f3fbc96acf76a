#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWVESK_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWVESK_H

#include "highlevel/ui/editors/PStateEditRowOf.h"
#include "pstates/CorePStateVesk.h"

class CorePStateTable;

// One row of a Vesk edit view: a private copy of its P-state and the widgets of its cells.
// Edits change only the copy.
class PStateEditRowVesk : public PStateEditRowOf<CorePStateVesk>
{
    Q_OBJECT

public:
    // Fused ranges and the full register ranges of the code columns.
    static constexpr unsigned FID_FUSED_MAX = 0x2F;
    static constexpr unsigned FID_MAX = 0x3F;
    static constexpr unsigned DID_FUSED_MAX = 0x04;
    static constexpr unsigned DID_MAX = 0x07;
    static constexpr unsigned VID_MAX = 0x7F;
    static constexpr unsigned NBDID_MAX = 0x01;

    enum Column { Enable, FID, DID, VID, NbVID, NbDID, Frequency, Voltage, NbFrequency, NbVoltage, ColumnCount };

    // Inserts table-widget row index and fills its cells; pstate null makes a new P-state.
    // Throws std::runtime_error for a table or P-state of another family.
    PStateEditRowVesk(int index, SystemAccessor* accessor, QTableWidget* tableWidget, CorePStateTable* table,
                      CorePStateVesk* pstate, bool allowUnfusedValues);
};

#endif

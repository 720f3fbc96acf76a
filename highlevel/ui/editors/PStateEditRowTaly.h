#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWTALY_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWTALY_H

#include "highlevel/ui/editors/PStateEditRowOf.h"
#include "pstates/CorePStateTaly.h"

class CorePState;
class CorePStateTable;

// One row of a Taly edit view: a private copy of its P-state (Enable, FID, DID, VID) and the
// widgets of its cells. Its index is the P-state's, hardware and software alike.
class PStateEditRowTaly : public PStateEditRowOf<CorePStateTaly>
{
    Q_OBJECT

public:
    static constexpr unsigned FID_MAX = 0x3F;
    static constexpr unsigned DID_FUSED_MAX = 0x03;
    static constexpr unsigned DID_MAX = 0x07;
    static constexpr unsigned VID_MAX = 0x7F;

    enum Column { Enable, FID, DID, VID, Frequency, Voltage, ColumnCount };

    // Inserts table-widget row index and fills its cells; pstate null makes a new P-state
    // with that index. Throws std::runtime_error for a table or P-state of another family.
    PStateEditRowTaly(int index, SystemAccessor* accessor, QTableWidget* tableWidget, const CorePStateTable* table,
                      const CorePState* pstate, bool allowUnfusedValues);
};

#endif

#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWBRIX_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWBRIX_H

#include "highlevel/ui/editors/PStateEditRowOf.h"
#include "pstates/CorePStateBrix.h"

class CorePState;
class CorePStateTable;

// One row of a Brix edit view: a private copy of its FID/VID pair and the widgets of its
// cells. Only the name follows the position: a Brix P-state has no index.
class PStateEditRowBrix : public PStateEditRowOf<CorePStateBrix>
{
    Q_OBJECT

public:
    // The unfused FID limit; below revision index 5 the FID codes step by 2.
    static constexpr unsigned FID_UNFUSED_MAX = 42;
    static constexpr unsigned FID_STEP_OLD_REVISION = 2;
    static constexpr unsigned VID_MAX_5BIT = 0x1F;
    static constexpr unsigned VID_MAX_6BIT = 0x3F;
    static constexpr int SIX_BIT_REVISION = 5;

    enum Column { FID, VID, Frequency, Voltage, ColumnCount };

    // Inserts table-widget row index and fills its cells; pstate null makes a new P-state.
    // Throws std::runtime_error for a table or P-state of another family.
    PStateEditRowBrix(int index, SystemAccessor* accessor, QTableWidget* tableWidget, const CorePStateTable* table,
                      const CorePState* pstate, bool allowUnfusedValues);
};

#endif

#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITCONTROLLERBRIX_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITCONTROLLERBRIX_H

#include "highlevel/ui/editors/PStateEditListViewOf.h"
#include "highlevel/ui/editors/PStateEditRowBrix.h"
#include "pstates/CorePStateBrix.h"

class SystemAccessor;

// The edit view of one Brix core P-state table: one FID/VID row per P-state, Select All,
// Delete Selected and Add New State at a chosen insert point, without a row limit. Without a
// table (a list that lacks its CPU's table) it shows no rows and offers no action.
class PStateEditControllerBrix : public PStateEditListViewOf<PStateEditRowBrix, CorePStateBrix>
{
    Q_OBJECT

public:
    // Throws std::runtime_error "Could not find a PState Table for CPU" for a null table.
    PStateEditControllerBrix(SystemAccessor* accessor, CorePStateTable* table, bool allowUnfusedValues,
                             QWidget* parent);

    // Whether two rows give one FID: a Brix P-state is its FID's operating point, so a save
    // of such rows is refused, as one of two rows on one P-state register is on the other
    // families.
    bool repeatsAFid() const;

private:
    bool sameFields(const CorePStateBrix& row, const CorePStateBrix& other) const override;
    // Each P-state keeps its row's transition timings.
    void copyFields(const CorePStateBrix& from, CorePStateBrix& made) const override;
    void addNewRow() override;
    void rowsRemoved() override;
};

#endif

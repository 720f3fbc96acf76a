#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITCONTROLLERTALY_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITCONTROLLERTALY_H

#include "highlevel/ui/editors/PStateEditListViewOf.h"
#include "highlevel/ui/editors/PStateEditRowTaly.h"
#include "pstates/CorePStateTaly.h"

#include <QString>

#include <memory>

class QLabel;
class SystemAccessor;

// The edit view of one Taly core P-state table: one row per P-state, Select All, Delete
// Selected and Add New State at a chosen insert point. The form's NbVID box stays hidden and
// unfilled: nothing would carry a chosen NbVID to a table, the configuration or the hardware.
// Without a table (a list that lacks its CPU's table) it shows no rows and offers no action.
class PStateEditControllerTaly : public PStateEditListViewOf<PStateEditRowTaly, CorePStateTaly>
{
    Q_OBJECT

public:
    // While usePStateControl is on: one row per P-state register, one fewer with the FMax
    // workaround.
    static constexpr int MAX_ROWS = 8;
    static constexpr int MAX_ROWS_FMAX_WORKAROUND = 7;

    // Throws std::runtime_error "Could not find a PState Table for CPU" for a null table.
    PStateEditControllerTaly(SystemAccessor* accessor, CorePStateTable* table, bool allowUnfusedValues,
                             QWidget* parent);

    // Whether two rows hold one hardware index (a save of them is refused).
    bool sharesHardwareIndex() const;

private slots:
    void onNbVIDChange(QString value);

private:
    // Compares index, enable flag, DID, FID and VID; the hidden NbVID takes no part.
    bool sameFields(const CorePStateTaly& row, const CorePStateTaly& other) const override;
    void copyFields(const CorePStateTaly& from, CorePStateTaly& made) const override;
    void tableChanged() override;
    void addNewRow() override;
    int rowLimit() const;

    QLabel* nbVoltage = nullptr;
    std::unique_ptr<CorePStateTaly> templatePState;
};

#endif

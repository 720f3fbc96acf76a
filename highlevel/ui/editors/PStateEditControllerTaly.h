#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITCONTROLLERTALY_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITCONTROLLERTALY_H

#include <QString>
#include <QWidget>

#include <vector>

class CorePState;
class CorePStateTable;
class CorePStateTaly;
class PStateEditRowTaly;
class SystemAccessor;

namespace Ui {
class PStateEditViewTaly;
}

// The edit view of one Taly core P-state table: one row per P-state, Select All, Delete
// Selected and Add New State at a chosen insert point. The form's NbVID box stays hidden and
// unfilled: nothing would carry a chosen NbVID to a table, the configuration or the hardware.
// Without a table (a list that lacks its CPU's table) it shows no rows and offers no action.
class PStateEditControllerTaly : public QWidget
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
    ~PStateEditControllerTaly() override;

    void populate();
    void reset();
    void setTable(CorePStateTable* table);
    void setAllowUnfusedValues(bool allow);
    // Compares index, enable flag, DID, FID and VID; the hidden NbVID takes no part.
    bool isModified(const CorePStateTable* table) const;
    void applyTo(CorePStateTable* table);

    CorePStateTable* table() const { return m_table; }
    // Whether two rows hold one hardware index (a save of them is refused).
    bool sharesHardwareIndex() const;

signals:
    void change();

private slots:
    void onDelete();
    void onAdd();
    void onChange();
    void onNbVIDChange(QString value);

private:
    PStateEditRowTaly* addRow(int index, const CorePState* pstate);
    void deleteRows();
    void updateButtons();
    void resetTemplate();
    int rowLimit() const;
    void addNewRow();
    void deleteSelected();

    Ui::PStateEditViewTaly* ui;
    SystemAccessor* accessor;
    CorePStateTable* m_table;
    std::vector<PStateEditRowTaly*> rows;
    bool allowUnfusedValues;
    CorePStateTaly* templatePState;
};

#endif

#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITCONTROLLERBRIX_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITCONTROLLERBRIX_H

#include <QWidget>

#include <vector>

class CorePState;
class CorePStateTable;
class PStateEditRowBrix;
class SystemAccessor;

namespace Ui {
class PStateEditViewBrix;
}

// The edit view of one Brix core P-state table: one FID/VID row per P-state, Select All,
// Delete Selected and Add New State at a chosen insert point, without a row limit. Without a
// table (a list that lacks its CPU's table) it shows no rows and offers no action.
class PStateEditControllerBrix : public QWidget
{
    Q_OBJECT

public:
    // Throws std::runtime_error "Could not find a PState Table for CPU" for a null table.
    PStateEditControllerBrix(SystemAccessor* accessor, CorePStateTable* table, bool allowUnfusedValues,
                             QWidget* parent);
    ~PStateEditControllerBrix() override;

    void populate();
    void reset();
    void setTable(CorePStateTable* table);
    void setAllowUnfusedValues(bool allow);
    bool isModified(const CorePStateTable* table) const;
    // Rebuilds the table from the rows; each P-state keeps its row's transition timings.
    void applyTo(CorePStateTable* table);

    CorePStateTable* table() const { return m_table; }

signals:
    void change();

private slots:
    void onDelete();
    void onAdd();
    void onChange();

private:
    PStateEditRowBrix* addRow(int index, const CorePState* pstate);
    void deleteRows();
    void updateButtons();
    void addNewRow();
    void deleteSelected();

    Ui::PStateEditViewBrix* ui;
    SystemAccessor* accessor;
    CorePStateTable* m_table;
    std::vector<PStateEditRowBrix*> rows;
    bool allowUnfusedValues;
};

#endif

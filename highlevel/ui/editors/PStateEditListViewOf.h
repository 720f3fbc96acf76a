#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITLISTVIEWOF_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITLISTVIEWOF_H

#include "highlevel/ui/editors/PStateEditListView.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

#include <stdexcept>
#include <vector>

class SystemAccessor;

// The edit view of one core P-state table as Brix and Taly share it: one row per P-state,
// Select All, Delete Selected and Add New State at a chosen insert point, the insert list kept
// entry by entry. Without a table (a list that lacks its CPU's table) it shows no rows and
// offers no action. Row and PState are the family's row and P-state; the family's view gives
// its form's widgets, how its fields compare and copy, and its own Add.
template <class Row, class PState>
class PStateEditListViewOf : public PStateEditListView
{
public:
    ~PStateEditListViewOf() override
    {
        for (Row* row : rows)
            delete row;
    }

    void populate()
    {
        widgets.insertPoint->clear();
        if (m_table) {
            for (std::size_t i = 0; i < m_table->pstates.size(); ++i) {
                rows.push_back(addRow(static_cast<int>(i), m_table->pstates[i]));
                widgets.insertPoint->addItem(rows.back()->name());
            }
        }
        widgets.insertPoint->addItem("Bottom");
        QTableWidget* widget = widgets.pstateTable;
        widget->resizeColumnsToContents();
        // 60 px does not show a whole "0x%02X" code in every style.
        PStatePageSupport::fitCodeColumns(widget, firstCodeColumn, lastCodeColumn, CODE_COLUMN_WIDTH);
        widget->resizeRowsToContents();
        updateButtons();
    }

    void reset()
    {
        deleteRows();
        tableChanged();
        populate();
    }

    void setTable(CorePStateTable* table)
    {
        m_table = table;
        reset();
    }

    void setAllowUnfusedValues(bool allow)
    {
        allowUnfusedValues = allow;
        reset();
    }

    // A view without rows (no P-state of its CPU could be read or made) has nothing to save.
    bool isModified(const CorePStateTable* table) const
    {
        if (!m_table || !table || rows.empty())
            return false;
        return PStatePageSupport::rowsDifferFrom<PState>(
            rows, *table, [this](const PState& row, const PState& other) { return sameFields(row, other); });
    }

    // Rebuilds the table from the rows, each P-state made afresh with the row's fields.
    void applyTo(CorePStateTable* table)
    {
        if (!m_table || !table || rows.empty())
            return;
        // The rows are made for the table's own CPU, never for the shown one.
        const CPU* cpu = PStatePageSupport::tableCPU(table);
        if (!cpu)
            return;
        for (CorePState* pstate : table->pstates)
            delete pstate;
        table->pstates.clear();
        for (Row* row : rows) {
            PState* made = new PState(*accessor, cpu);
            copyFields(*row->pstate(), *made);
            made->setFirmwareCapped(row->pstate()->firmwareCapped());
            table->pstates.push_back(made);
        }
    }

    CorePStateTable* table() const { return m_table; }

protected:
    // The widgets of the family's form that the shared steps use.
    struct Widgets
    {
        QTableWidget* pstateTable;
        QComboBox* insertPoint;
        QPushButton* selectAll;
        QPushButton* remove;
        QPushButton* add;
    };

    // Columns firstCodeColumn to lastCodeColumn hold the code combos.
    PStateEditListViewOf(SystemAccessor* accessor, CorePStateTable* table, bool allowUnfusedValues,
                         int firstCodeColumn, int lastCodeColumn, QWidget* parent)
        : PStateEditListView(parent), widgets{}, accessor(accessor), m_table(table),
          allowUnfusedValues(allowUnfusedValues), firstCodeColumn(firstCodeColumn), lastCodeColumn(lastCodeColumn)
    {
    }

    // Takes the widgets of the form set up on this view and connects its buttons; the family
    // then populates. Throws std::runtime_error "Could not find a PState Table for CPU" for a
    // null table.
    void takeWidgets(const Widgets& formWidgets)
    {
        widgets = formWidgets;
        if (!m_table)
            throw std::runtime_error("Could not find a PState Table for CPU");
        if (widgets.pstateTable->columnCount() < Row::ColumnCount)
            widgets.pstateTable->setColumnCount(Row::ColumnCount);
        QObject::connect(widgets.selectAll, SIGNAL(clicked()), widgets.pstateTable, SLOT(selectAll()));
        QObject::connect(widgets.remove, SIGNAL(clicked()), this, SLOT(onDelete()));
        QObject::connect(widgets.add, SIGNAL(clicked()), this, SLOT(onAdd()));
    }

    // Whether a row's fields equal those of a P-state of the table.
    virtual bool sameFields(const PState& row, const PState& other) const = 0;
    // The fields a row gives the P-state that Apply makes for it.
    virtual void copyFields(const PState& from, PState& made) const = 0;
    // Between the removal of the rows and their making on a reset.
    virtual void tableChanged() {}
    // After Delete Selected removed rows, before the insert list follows.
    virtual void rowsRemoved() {}

    Row* addRow(int index, const CorePState* pstate)
    {
        Row* row = new Row(index, accessor, widgets.pstateTable, m_table, pstate, allowUnfusedValues);
        QObject::connect(row, SIGNAL(changed()), this, SLOT(onChange()));
        return row;
    }

    void deleteSelected() override
    {
        if (!PStatePageSupport::removeSelectedRows(this, widgets.pstateTable, rows))
            return;
        rowsRemoved();
        PStatePageSupport::trimInsertPoints(widgets.insertPoint, static_cast<int>(rows.size()));
        onChange();
    }

    Widgets widgets;
    SystemAccessor* accessor;
    CorePStateTable* m_table;
    std::vector<Row*> rows;
    bool allowUnfusedValues;

private:
    static constexpr int CODE_COLUMN_WIDTH = 60;

    void deleteRows()
    {
        widgets.pstateTable->clearContents();
        widgets.pstateTable->setRowCount(0);
        widgets.insertPoint->clear();
        for (Row* row : rows)
            delete row;
        rows.clear();
    }

    void updateButtons()
    {
        // No table, or one none of whose P-states could be read or made: nothing to edit.
        bool usable = m_table && PStatePageSupport::tableCPU(m_table) && !m_table->pstates.empty();
        widgets.selectAll->setEnabled(usable);
        widgets.remove->setEnabled(usable);
        widgets.add->setEnabled(usable);
    }

    int firstCodeColumn;
    int lastCodeColumn;
};

#endif

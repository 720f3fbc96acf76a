#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITFORM_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITFORM_H

#include "app/ConfigKeys.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStateEditFlow.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"

#include <QComboBox>
#include <QObject>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

#include <stdexcept>
#include <vector>

class SystemAccessor;

// The edit view of one core P-state table as the indexed families (Vesk, Sorn, Pirk, Cadi,
// Mure) share it: one row per P-state, Select All, Delete Selected and Add New State at a
// chosen insert point; every row holds its own hardware index. Not a QObject: the view widget
// (a PStateEditView) holds it, owns the slots and hands their work on through PStateEditFlow.
// Types names the family's generated form (Ui), row (Row) and P-state (PState), its row limit
// without useCOFVID, which is its register count (MAX_ROWS), and how its fields compare, copy
// and size their columns (sameFields, copyFields, fitColumns).
template <class Types>
class PStateEditForm : public PStateEditFlow
{
public:
    using Ui = typename Types::Ui;
    using Row = typename Types::Row;
    using PState = typename Types::PState;

    PStateEditForm(QWidget* view, SystemAccessor* accessor, CorePStateTable* table, bool allowUnfusedValues)
        : view(view), ui(new Ui), accessor(accessor), m_table(table), allowUnfusedValues(allowUnfusedValues)
    {
    }

    ~PStateEditForm() override
    {
        for (Row* row : rows)
            delete row;
        delete ui;
    }

    PStateEditForm(const PStateEditForm&) = delete;
    PStateEditForm& operator=(const PStateEditForm&) = delete;

    // Builds the widgets on the view; the view's slots onDelete() and onAdd() take the
    // buttons. Throws std::runtime_error "Could not find a PState Table for CPU" for a null table.
    void setup() override
    {
        ui->setupUi(view);
        if (ui->m_pstateTable->columnCount() < Row::ColumnCount)
            ui->m_pstateTable->setColumnCount(Row::ColumnCount);
        QObject::connect(ui->m_selectAll, SIGNAL(clicked()), ui->m_pstateTable, SLOT(selectAll()));
        QObject::connect(ui->m_delete, SIGNAL(clicked()), view, SLOT(onDelete()));
        QObject::connect(ui->m_add, SIGNAL(clicked()), view, SLOT(onAdd()));
        if (!m_table)
            throw std::runtime_error("Could not find a PState Table for CPU");
        populate();
    }

    void populate() override
    {
        if (m_table) {
            for (std::size_t i = 0; i < m_table->pstates.size(); ++i)
                rows.push_back(addRow(static_cast<int>(i), m_table->pstates[i]));
        }
        refreshInsertPoints();
        QTableWidget* widget = ui->m_pstateTable;
        widget->resizeColumnsToContents();
        Types::fitColumns(widget);
        widget->resizeRowsToContents();
        updateButtons();
    }

    void reset() override
    {
        deleteRows();
        populate();
    }

    void refreshInsertPoints() override
    {
        ui->m_insertPoint->clear();
        for (Row* row : rows)
            ui->m_insertPoint->addItem(row->name());
        ui->m_insertPoint->addItem("Bottom");
    }

    void setTable(CorePStateTable* table) override
    {
        m_table = table;
        reset();
    }

    void setAllowUnfusedValues(bool allow) override
    {
        allowUnfusedValues = allow;
        reset();
    }

    // A view without rows (its CPU's registers could not be read) has nothing to save.
    bool isModified(CorePStateTable* table) const override
    {
        if (!m_table || !table || rows.empty())
            return false;
        return PStatePageSupport::rowsDifferFrom<PState>(rows, *table, &sameFields);
    }

    void applyTo(CorePStateTable* table) override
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
            const PState* from = row->pstate();
            PState* made = new PState(*accessor, cpu);
            made->setHardwareIndex(from->hardwareIndex());
            made->setSoftwareIndex(from->softwareIndex());
            made->setEnabled(from->isEnabled());
            Types::copyFields(*from, *made);
            made->setIddDiv(from->iddDiv());
            made->setIddValue(from->iddValue());
            made->setFirmwareCapped(from->firmwareCapped());
            table->pstates.push_back(made);
        }
    }

    void onAdd() override
    {
        MessageBoxes::guarded(view, [this] { addNewRow(); });
    }

    void onDelete() override
    {
        MessageBoxes::guarded(view, [this] { deleteSelected(); });
    }

    CorePStateTable* table() const override { return m_table; }

    // Whether two rows hold one hardware index (a save of them is refused).
    bool sharesHardwareIndex() const override { return PStatePageSupport::rowsShareAnIndex(rows); }

private:
    static bool sameFields(const PState& row, const PState& other)
    {
        return row.hardwareIndex() == other.hardwareIndex() && row.isEnabled() == other.isEnabled()
            && Types::sameFields(row, other);
    }

    Row* addRow(int index, CorePState* pstate)
    {
        PState* typed = nullptr;
        if (pstate) {
            typed = dynamic_cast<PState*>(pstate);
            if (!typed)
                throw std::runtime_error("Incorrect PState Type");
        }
        Row* row = new Row(index, accessor, ui->m_pstateTable, m_table, typed, allowUnfusedValues);
        QObject::connect(row, SIGNAL(changed()), view, SLOT(onChange()));
        return row;
    }

    void deleteRows()
    {
        ui->m_pstateTable->clearContents();
        ui->m_pstateTable->setRowCount(0);
        ui->m_insertPoint->clear();
        for (Row* row : rows)
            delete row;
        rows.clear();
    }

    void updateButtons()
    {
        // No table, or one none of whose registers could be read: nothing to edit, and nothing
        // is written to them blind.
        bool usable = m_table && PStatePageSupport::tableCPU(m_table) && !m_table->pstates.empty();
        ui->m_selectAll->setEnabled(usable);
        ui->m_delete->setEnabled(usable);
        ui->m_add->setEnabled(usable);
    }

    void addNewRow()
    {
        if (!m_table)
            return;
        bool useCOFVID = PStatePageSupport::topLevelBool(ConfigKeys::USE_COFVID);
        if (!useCOFVID && rows.size() >= static_cast<std::size_t>(Types::MAX_ROWS)) {
            PStatePageSupport::warnRowLimit(view);
            return;
        }
        int pos = ui->m_insertPoint->currentIndex();
        if (pos < 0 || pos >= static_cast<int>(rows.size()))
            pos = static_cast<int>(rows.size());
        const std::vector<int> indexes = PStatePageSupport::indexesForNewRow(
            rows, static_cast<std::size_t>(pos), PStatePageSupport::unreadRegisters(m_table));
        // With useCOFVID the table is not written to registers: its rows may go beyond them.
        if (!useCOFVID && indexes.back() >= Types::MAX_ROWS) {
            PStatePageSupport::warnNoFreeRegister(view);
            return;
        }
        rows.insert(rows.begin() + pos, addRow(pos, nullptr));
        PStatePageSupport::numberNewRow(rows, static_cast<std::size_t>(pos), indexes);
        refreshInsertPoints();
        ui->m_pstateTable->resizeRowsToContents();
        QMetaObject::invokeMethod(view, "onChange");
    }

    void deleteSelected()
    {
        if (!PStatePageSupport::removeSelectedRows(view, ui->m_pstateTable, rows))
            return;
        refreshInsertPoints();
        QMetaObject::invokeMethod(view, "onChange");
    }

    QWidget* view;
    Ui* ui;
    SystemAccessor* accessor;
    CorePStateTable* m_table;
    std::vector<Row*> rows;
    bool allowUnfusedValues;
};

#endif

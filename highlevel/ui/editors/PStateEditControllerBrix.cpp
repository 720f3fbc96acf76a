#include "highlevel/ui/editors/PStateEditControllerBrix.h"
#include "ui_PStateEditViewBrix.h"

#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStateEditRowBrix.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "pstates/CorePStateBrix.h"
#include "pstates/CorePStateTable.h"

#include <QHeaderView>

#include <stdexcept>

using namespace PStatePageSupport;

namespace {
// Columns 0 and 1 hold the code combos.
constexpr int FIRST_CODE_COLUMN = 0;
constexpr int LAST_CODE_COLUMN = 1;
constexpr int CODE_COLUMN_WIDTH = 60;

bool sameCodes(const CorePStateBrix& row, const CorePState* other)
{
    const CorePStateBrix* brix = dynamic_cast<const CorePStateBrix*>(other);
    return brix && row.fid() == brix->fid() && row.vid() == brix->vid();
}
} // namespace

PStateEditControllerBrix::PStateEditControllerBrix(SystemAccessor* accessor, CorePStateTable* table,
                                                   bool allowUnfusedValues, QWidget* parent)
    : QWidget(parent), ui(new Ui::PStateEditViewBrix), accessor(accessor), m_table(table),
      allowUnfusedValues(allowUnfusedValues)
{
    ui->setupUi(this);
    if (ui->m_pstateTable->columnCount() < PStateEditRowBrix::ColumnCount)
        ui->m_pstateTable->setColumnCount(PStateEditRowBrix::ColumnCount);
    connect(ui->m_selectAll, SIGNAL(clicked()), ui->m_pstateTable, SLOT(selectAll()));
    connect(ui->m_delete, SIGNAL(clicked()), this, SLOT(onDelete()));
    connect(ui->m_add, SIGNAL(clicked()), this, SLOT(onAdd()));
    if (!table) {
        delete ui;
        throw std::runtime_error("Could not find a PState Table for CPU");
    }
    populate();
}

PStateEditControllerBrix::~PStateEditControllerBrix()
{
    for (PStateEditRowBrix* row : rows)
        delete row;
    delete ui;
}

PStateEditRowBrix* PStateEditControllerBrix::addRow(int index, const CorePState* pstate)
{
    PStateEditRowBrix* row =
        new PStateEditRowBrix(index, accessor, ui->m_pstateTable, m_table, pstate, allowUnfusedValues);
    connect(row, SIGNAL(changed()), this, SLOT(onChange()));
    return row;
}

void PStateEditControllerBrix::populate()
{
    ui->m_insertPoint->clear();
    if (m_table) {
        for (std::size_t i = 0; i < m_table->pstates.size(); ++i) {
            rows.push_back(addRow(static_cast<int>(i), m_table->pstates[i]));
            ui->m_insertPoint->addItem(rows.back()->name());
        }
    }
    ui->m_insertPoint->addItem("Bottom");
    QTableWidget* widget = ui->m_pstateTable;
    widget->resizeColumnsToContents();
    // 60 px does not show a whole "0x%02X" code in every style.
    fitCodeColumns(widget, FIRST_CODE_COLUMN, LAST_CODE_COLUMN, CODE_COLUMN_WIDTH);
    widget->resizeRowsToContents();
    updateButtons();
}

void PStateEditControllerBrix::deleteRows()
{
    ui->m_pstateTable->clearContents();
    ui->m_pstateTable->setRowCount(0);
    ui->m_insertPoint->clear();
    for (PStateEditRowBrix* row : rows)
        delete row;
    rows.clear();
}

void PStateEditControllerBrix::reset()
{
    deleteRows();
    populate();
}

void PStateEditControllerBrix::updateButtons()
{
    // A new row takes its CPU from the table's first P-state: no table, no actions.
    bool usable = m_table && tableCPU(m_table);
    ui->m_selectAll->setEnabled(usable);
    ui->m_delete->setEnabled(usable);
    ui->m_add->setEnabled(usable);
}

void PStateEditControllerBrix::setTable(CorePStateTable* table)
{
    m_table = table;
    reset();
}

void PStateEditControllerBrix::setAllowUnfusedValues(bool allow)
{
    allowUnfusedValues = allow;
    reset();
}

bool PStateEditControllerBrix::isModified(const CorePStateTable* table) const
{
    if (!m_table || !table)
        return false;
    if (table->pstates.size() != rows.size())
        return true;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!sameCodes(*rows[i]->pstate(), table->pstates[i]))
            return true;
    return false;
}

void PStateEditControllerBrix::applyTo(CorePStateTable* table)
{
    if (!m_table || !table || rows.empty())
        return;
    const CPU* cpu = tableCPU(table);
    if (!cpu)
        cpu = rows.front()->pstate()->cpu();
    for (CorePState* pstate : table->pstates)
        delete pstate;
    table->pstates.clear();
    for (PStateEditRowBrix* row : rows) {
        const CorePStateBrix* from = row->pstate();
        CorePStateBrix* made = new CorePStateBrix(*accessor, cpu);
        made->setFid(from->fid());
        made->setVid(from->vid());
        // The driver's next transition uses these; a new row has the defaults.
        made->setTransitionTimings(from->transitionTimings());
        table->pstates.push_back(made);
    }
}

void PStateEditControllerBrix::onAdd()
{
    MessageBoxes::guarded(this, [this] { addNewRow(); });
}

void PStateEditControllerBrix::addNewRow()
{
    if (!m_table)
        return;
    const int n = static_cast<int>(rows.size());
    int idx = ui->m_insertPoint->currentIndex();
    insertPointAdded(ui->m_insertPoint, n);
    if (idx < 0 || idx >= n) {
        rows.push_back(addRow(n, nullptr));
    } else {
        rows.insert(rows.begin() + idx, addRow(idx, nullptr));
        for (std::size_t i = static_cast<std::size_t>(idx) + 1; i < rows.size(); ++i)
            rows[i]->setIndex(static_cast<int>(i));
    }
    ui->m_pstateTable->resizeRowsToContents();
    onChange();
}

void PStateEditControllerBrix::onDelete()
{
    MessageBoxes::guarded(this, [this] { deleteSelected(); });
}

void PStateEditControllerBrix::deleteSelected()
{
    if (!removeSelectedRows(this, ui->m_pstateTable, rows))
        return;
    // Brix rows have no register: their names are their positions.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i]->setIndex(static_cast<int>(i));
    trimInsertPoints(ui->m_insertPoint, static_cast<int>(rows.size()));
    onChange();
}

void PStateEditControllerBrix::onChange()
{
    emit change();
}

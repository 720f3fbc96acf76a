#include "highlevel/ui/editors/PStateEditControllerTaly.h"
#include "ui_PStateEditViewTaly.h"

#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStateEditRowTaly.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "pstates/CorePStateTableTaly.h"
#include "pstates/CorePStateTaly.h"

#include <QHeaderView>

#include <limits>
#include <stdexcept>

using namespace PStatePageSupport;

namespace {
// Columns 1 to 3 hold the code combos.
constexpr int FIRST_CODE_COLUMN = 1;
constexpr int LAST_CODE_COLUMN = 3;
constexpr int CODE_COLUMN_WIDTH = 60;

bool sameFields(const CorePStateTaly& row, const CorePState* other)
{
    const CorePStateTaly* taly = dynamic_cast<const CorePStateTaly*>(other);
    return taly && row.hardwareIndex() == taly->hardwareIndex() && row.isEnabled() == taly->isEnabled()
        && row.did() == taly->did() && row.fid() == taly->fid() && row.vid() == taly->vid();
}
} // namespace

PStateEditControllerTaly::PStateEditControllerTaly(SystemAccessor* accessor, CorePStateTable* table,
                                                   bool allowUnfusedValues, QWidget* parent)
    : QWidget(parent), ui(new Ui::PStateEditViewTaly), accessor(accessor), m_table(table),
      allowUnfusedValues(allowUnfusedValues), templatePState(nullptr)
{
    ui->setupUi(this);
    if (!table) {
        delete ui;
        throw std::runtime_error("Could not find a PState Table for CPU");
    }
    if (ui->m_pstateTable->columnCount() < PStateEditRowTaly::ColumnCount)
        ui->m_pstateTable->setColumnCount(PStateEditRowTaly::ColumnCount);
    resetTemplate();
    connect(ui->m_selectAll, SIGNAL(clicked()), ui->m_pstateTable, SLOT(selectAll()));
    connect(ui->m_delete, SIGNAL(clicked()), this, SLOT(onDelete()));
    connect(ui->m_add, SIGNAL(clicked()), this, SLOT(onAdd()));
    ui->m_nbVID->hide();
    ui->m_nbVoltage->hide();
    ui->m_nbvidTitle->hide();
    populate();
}

PStateEditControllerTaly::~PStateEditControllerTaly()
{
    for (PStateEditRowTaly* row : rows)
        delete row;
    delete templatePState;
    delete ui;
}

// The template follows the table's first P-state; it serves only the hidden NbVID box.
void PStateEditControllerTaly::resetTemplate()
{
    const CorePStateTaly* first =
        m_table && !m_table->pstates.empty() ? dynamic_cast<const CorePStateTaly*>(m_table->pstates.front()) : nullptr;
    if (!first)
        return;
    if (!templatePState)
        templatePState = first->clone();
    templatePState->setNbVid(first->nbVid());
}

PStateEditRowTaly* PStateEditControllerTaly::addRow(int index, const CorePState* pstate)
{
    PStateEditRowTaly* row =
        new PStateEditRowTaly(index, accessor, ui->m_pstateTable, m_table, pstate, allowUnfusedValues);
    connect(row, SIGNAL(changed()), this, SLOT(onChange()));
    return row;
}

void PStateEditControllerTaly::populate()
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

void PStateEditControllerTaly::deleteRows()
{
    ui->m_pstateTable->clearContents();
    ui->m_pstateTable->setRowCount(0);
    ui->m_insertPoint->clear();
    for (PStateEditRowTaly* row : rows)
        delete row;
    rows.clear();
}

void PStateEditControllerTaly::reset()
{
    deleteRows();
    resetTemplate();
    populate();
}

void PStateEditControllerTaly::updateButtons()
{
    // A new row takes its CPU from the table's first P-state: no table, no actions.
    bool usable = m_table && tableCPU(m_table);
    ui->m_selectAll->setEnabled(usable);
    ui->m_delete->setEnabled(usable);
    ui->m_add->setEnabled(usable);
}

void PStateEditControllerTaly::setTable(CorePStateTable* table)
{
    m_table = table;
    reset();
}

void PStateEditControllerTaly::setAllowUnfusedValues(bool allow)
{
    allowUnfusedValues = allow;
    reset();
}

bool PStateEditControllerTaly::isModified(const CorePStateTable* table) const
{
    if (!m_table || !table)
        return false;
    if (table->pstates.size() != rows.size())
        return true;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!sameFields(*rows[i]->pstate(), table->pstates[i]))
            return true;
    return false;
}

void PStateEditControllerTaly::applyTo(CorePStateTable* table)
{
    if (!m_table || !table || rows.empty())
        return;
    const CPU* cpu = tableCPU(table);
    if (!cpu)
        cpu = rows.front()->pstate()->cpu();
    for (CorePState* pstate : table->pstates)
        delete pstate;
    table->pstates.clear();
    for (PStateEditRowTaly* row : rows) {
        const CorePStateTaly* from = row->pstate();
        CorePStateTaly* made = new CorePStateTaly(*accessor, cpu);
        made->setHardwareIndex(from->hardwareIndex());
        made->setEnabled(from->isEnabled());
        made->setDid(from->did());
        made->setFid(from->fid());
        made->setVid(from->vid());
        // The current fields the rows do not show go back as they were read (0 for a new row).
        made->setIddValue(from->iddValue());
        made->setIddDiv(from->iddDiv());
        table->pstates.push_back(made);
    }
}

int PStateEditControllerTaly::rowLimit() const
{
    if (!topLevelBool("usePStateControl"))
        return std::numeric_limits<int>::max();
    const CorePStateTableTaly* taly = dynamic_cast<const CorePStateTableTaly*>(m_table);
    return taly && taly->hasFMaxWorkaround() ? MAX_ROWS_FMAX_WORKAROUND : MAX_ROWS;
}

void PStateEditControllerTaly::onAdd()
{
    MessageBoxes::guarded(this, [this] { addNewRow(); });
}

void PStateEditControllerTaly::addNewRow()
{
    if (!m_table)
        return;
    const int n = static_cast<int>(rows.size());
    if (n >= rowLimit()) {
        warnRowLimit(this);
        return;
    }
    int idx = ui->m_insertPoint->currentIndex();
    if (idx < 0 || idx >= n)
        idx = n;
    const std::vector<int> indexes = indexesForNewRow(rows, static_cast<std::size_t>(idx));
    if (indexes.back() >= rowLimit()) {
        warnNoFreeRegister(this);
        return;
    }
    insertPointAdded(ui->m_insertPoint, n);
    rows.insert(rows.begin() + idx, addRow(idx, nullptr));
    numberNewRow(rows, static_cast<std::size_t>(idx), indexes);
    ui->m_pstateTable->resizeRowsToContents();
    onChange();
}

bool PStateEditControllerTaly::sharesHardwareIndex() const
{
    return rowsShareAnIndex(rows);
}

void PStateEditControllerTaly::onDelete()
{
    MessageBoxes::guarded(this, [this] { deleteSelected(); });
}

void PStateEditControllerTaly::deleteSelected()
{
    if (!removeSelectedRows(this, ui->m_pstateTable, rows))
        return;
    trimInsertPoints(ui->m_insertPoint, static_cast<int>(rows.size()));
    onChange();
}

void PStateEditControllerTaly::onChange()
{
    emit change();
}

// Connected to nothing: the NbVID box stays hidden.
void PStateEditControllerTaly::onNbVIDChange(QString value)
{
    MessageBoxes::guarded(this, [&] {
        if (!templatePState)
            return;
        templatePState->setNbVid(static_cast<uint8_t>(codeOf(value)));
        ui->m_nbVoltage->setText(QString::asprintf("(%.03f V)", templatePState->nbVoltage()));
        onChange();
    });
}

#include "highlevel/ui/editors/PStateEditControllerMure.h"
#include "ui_PStateEditViewMure.h"

#include "app/Configuration.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStateEditRowMure.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "highlevel/ui/editors/PStateRowRules.h"
#include "pstates/CorePStateTable.h"
#include "pstates/CorePStateMure.h"

#include <QHeaderView>

#include <stdexcept>

using namespace PStatePageSupport;

namespace {
// Columns 1 to 3 hold the code combos.
constexpr int FIRST_CODE_COLUMN = 1;
constexpr int LAST_CODE_COLUMN = 3;
constexpr int CODE_COLUMN_WIDTH = 60;

bool sameFields(const CorePStateMure& row, const CorePState* other)
{
    const CorePStateMure* mure = dynamic_cast<const CorePStateMure*>(other);
    return mure && row.hardwareIndex() == mure->hardwareIndex() && row.isEnabled() == mure->isEnabled()
        && row.did() == mure->did() && row.fid() == mure->fid() && row.vid() == mure->vid()
        && row.nbPState() == mure->nbPState();
}
} // namespace

PStateEditControllerMure::PStateEditControllerMure(SystemAccessor* accessor, CorePStateTable* table,
                                                   bool allowUnfusedValues, QWidget* parent)
    : QWidget(parent), ui(new Ui::PStateEditViewMureClass), accessor(accessor), m_table(table),
      allowUnfusedValues(allowUnfusedValues)
{
    ui->setupUi(this);
    if (ui->m_pstateTable->columnCount() < PStateEditRowMure::ColumnCount)
        ui->m_pstateTable->setColumnCount(PStateEditRowMure::ColumnCount);
    connect(ui->m_selectAll, SIGNAL(clicked()), ui->m_pstateTable, SLOT(selectAll()));
    connect(ui->m_delete, SIGNAL(clicked()), this, SLOT(onDelete()));
    connect(ui->m_add, SIGNAL(clicked()), this, SLOT(onAdd()));
    if (!table) {
        delete ui;
        throw std::runtime_error("Could not find a PState Table for CPU");
    }
    populate();
}

PStateEditControllerMure::~PStateEditControllerMure()
{
    for (PStateEditRowMure* row : rows)
        delete row;
    delete ui;
}

PStateEditRowMure* PStateEditControllerMure::addRow(int index, CorePState* pstate)
{
    CorePStateMure* mure = nullptr;
    if (pstate) {
        mure = dynamic_cast<CorePStateMure*>(pstate);
        if (!mure)
            throw std::runtime_error("Incorrect PState Type");
    }
    PStateEditRowMure* row =
        new PStateEditRowMure(index, accessor, ui->m_pstateTable, m_table, mure, allowUnfusedValues);
    connect(row, SIGNAL(changed()), this, SLOT(onChange()));
    return row;
}

void PStateEditControllerMure::populate()
{
    if (m_table) {
        for (std::size_t i = 0; i < m_table->pstates.size(); ++i)
            rows.push_back(addRow(static_cast<int>(i), m_table->pstates[i]));
    }
    refreshInsertPoints();
    QTableWidget* widget = ui->m_pstateTable;
    widget->resizeColumnsToContents();
    PStateRowRules::fitCodeColumns(widget, FIRST_CODE_COLUMN, LAST_CODE_COLUMN, CODE_COLUMN_WIDTH);
    widget->resizeRowsToContents();
    updateButtons();
}

void PStateEditControllerMure::deleteRows()
{
    ui->m_pstateTable->clearContents();
    ui->m_pstateTable->setRowCount(0);
    ui->m_insertPoint->clear();
    for (PStateEditRowMure* row : rows)
        delete row;
    rows.clear();
}

void PStateEditControllerMure::reset()
{
    deleteRows();
    populate();
}

void PStateEditControllerMure::refreshInsertPoints()
{
    ui->m_insertPoint->clear();
    for (PStateEditRowMure* row : rows)
        ui->m_insertPoint->addItem(row->name());
    ui->m_insertPoint->addItem("Bottom");
}

void PStateEditControllerMure::updateButtons()
{
    // A new row takes its CPU from the table's first P-state: no table, no actions.
    bool usable = m_table && tableCPU(m_table);
    ui->m_selectAll->setEnabled(usable);
    ui->m_delete->setEnabled(usable);
    ui->m_add->setEnabled(usable);
}

void PStateEditControllerMure::setTable(CorePStateTable* table)
{
    m_table = table;
    reset();
}

void PStateEditControllerMure::setAllowUnfusedValues(bool allow)
{
    allowUnfusedValues = allow;
    reset();
}

bool PStateEditControllerMure::isModified(CorePStateTable* table) const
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

void PStateEditControllerMure::applyTo(CorePStateTable* table)
{
    if (!m_table || !table || rows.empty())
        return;
    const CPU* cpu = tableCPU(table);
    if (!cpu)
        cpu = rows.front()->pstate()->cpu();
    for (CorePState* pstate : table->pstates)
        delete pstate;
    table->pstates.clear();
    for (PStateEditRowMure* row : rows) {
        const CorePStateMure* from = row->pstate();
        CorePStateMure* made = new CorePStateMure(*accessor, cpu);
        made->setHardwareIndex(from->hardwareIndex());
        made->setSoftwareIndex(from->softwareIndex());
        made->setEnabled(from->isEnabled());
        made->setDid(from->did());
        made->setFid(from->fid());
        made->setVid(from->vid());
        made->setNbPState(from->nbPState());
        made->setIddDiv(from->iddDiv());
        made->setIddValue(from->iddValue());
        table->pstates.push_back(made);
    }
}

void PStateEditControllerMure::onAdd()
{
    MessageBoxes::guarded(this, [this] { addNewRow(); });
}

void PStateEditControllerMure::addNewRow()
{
    if (!m_table)
        return;
    bool useCOFVID = topLevelBool("useCOFVID");
    if (!useCOFVID && rows.size() >= static_cast<std::size_t>(MAX_ROWS)) {
        warnRowLimit(this);
        return;
    }
    int pos = ui->m_insertPoint->currentIndex();
    if (pos < 0 || pos >= static_cast<int>(rows.size())) {
        pos = static_cast<int>(rows.size());
        rows.push_back(addRow(pos, nullptr));
    } else {
        rows.insert(rows.begin() + pos, addRow(pos, nullptr));
        for (std::size_t i = static_cast<std::size_t>(pos) + 1; i < rows.size(); ++i)
            rows[i]->setIndex(static_cast<int>(i));
    }
    refreshInsertPoints();
    ui->m_pstateTable->resizeRowsToContents();
    onChange();
}

void PStateEditControllerMure::onDelete()
{
    MessageBoxes::guarded(this, [this] { deleteSelected(); });
}

void PStateEditControllerMure::deleteSelected()
{
    if (!removeSelectedRows(this, ui->m_pstateTable, rows))
        return;
    refreshInsertPoints();
    onChange();
}

void PStateEditControllerMure::onChange()
{
    emit change();
}

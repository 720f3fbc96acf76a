#include "highlevel/ui/editors/PStateEditControllerSorn.h"
#include "ui_PStateEditViewSorn.h"

#include "app/Configuration.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStateEditRowSorn.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "highlevel/ui/editors/PStateRowRules.h"
#include "pstates/CorePStateTable.h"
#include "pstates/CorePStateSorn.h"

#include <QHeaderView>

#include <stdexcept>

using namespace PStatePageSupport;

namespace {
// Columns 1 to 3 hold the code combos.
constexpr int FIRST_CODE_COLUMN = 1;
constexpr int LAST_CODE_COLUMN = 3;
constexpr int CODE_COLUMN_WIDTH = 60;

bool sameFields(const CorePStateSorn& row, const CorePState* other)
{
    const CorePStateSorn* sorn = dynamic_cast<const CorePStateSorn*>(other);
    return sorn && row.hardwareIndex() == sorn->hardwareIndex() && row.isEnabled() == sorn->isEnabled()
        && row.did() == sorn->did() && row.fid() == sorn->fid() && row.vid() == sorn->vid();
}
} // namespace

PStateEditControllerSorn::PStateEditControllerSorn(SystemAccessor* accessor, CorePStateTable* table,
                                                   bool allowUnfusedValues, QWidget* parent)
    : QWidget(parent), ui(new Ui::PStateEditControllerSornClass), accessor(accessor), m_table(table),
      allowUnfusedValues(allowUnfusedValues)
{
    ui->setupUi(this);
    if (ui->m_pstateTable->columnCount() < PStateEditRowSorn::ColumnCount)
        ui->m_pstateTable->setColumnCount(PStateEditRowSorn::ColumnCount);
    connect(ui->m_selectAll, SIGNAL(clicked()), ui->m_pstateTable, SLOT(selectAll()));
    connect(ui->m_delete, SIGNAL(clicked()), this, SLOT(onDelete()));
    connect(ui->m_add, SIGNAL(clicked()), this, SLOT(onAdd()));
    if (!table) {
        delete ui;
        throw std::runtime_error("Could not find a PState Table for CPU");
    }
    populate();
}

PStateEditControllerSorn::~PStateEditControllerSorn()
{
    for (PStateEditRowSorn* row : rows)
        delete row;
    delete ui;
}

PStateEditRowSorn* PStateEditControllerSorn::addRow(int index, CorePState* pstate)
{
    CorePStateSorn* sorn = nullptr;
    if (pstate) {
        sorn = dynamic_cast<CorePStateSorn*>(pstate);
        if (!sorn)
            throw std::runtime_error("Incorrect PState Type");
    }
    PStateEditRowSorn* row =
        new PStateEditRowSorn(index, accessor, ui->m_pstateTable, m_table, sorn, allowUnfusedValues);
    connect(row, SIGNAL(changed()), this, SLOT(onChange()));
    return row;
}

void PStateEditControllerSorn::populate()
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

void PStateEditControllerSorn::deleteRows()
{
    ui->m_pstateTable->clearContents();
    ui->m_pstateTable->setRowCount(0);
    ui->m_insertPoint->clear();
    for (PStateEditRowSorn* row : rows)
        delete row;
    rows.clear();
}

void PStateEditControllerSorn::reset()
{
    deleteRows();
    populate();
}

void PStateEditControllerSorn::refreshInsertPoints()
{
    ui->m_insertPoint->clear();
    for (PStateEditRowSorn* row : rows)
        ui->m_insertPoint->addItem(row->name());
    ui->m_insertPoint->addItem("Bottom");
}

void PStateEditControllerSorn::updateButtons()
{
    // A new row takes its CPU from the table's first P-state: no table, no actions.
    bool usable = m_table && tableCPU(m_table);
    ui->m_selectAll->setEnabled(usable);
    ui->m_delete->setEnabled(usable);
    ui->m_add->setEnabled(usable);
}

void PStateEditControllerSorn::setTable(CorePStateTable* table)
{
    m_table = table;
    reset();
}

void PStateEditControllerSorn::setAllowUnfusedValues(bool allow)
{
    allowUnfusedValues = allow;
    reset();
}

bool PStateEditControllerSorn::isModified(CorePStateTable* table) const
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

void PStateEditControllerSorn::applyTo(CorePStateTable* table)
{
    if (!m_table || !table || rows.empty())
        return;
    const CPU* cpu = tableCPU(table);
    if (!cpu)
        cpu = rows.front()->pstate()->cpu();
    for (CorePState* pstate : table->pstates)
        delete pstate;
    table->pstates.clear();
    for (PStateEditRowSorn* row : rows) {
        const CorePStateSorn* from = row->pstate();
        CorePStateSorn* made = new CorePStateSorn(*accessor, cpu);
        made->setHardwareIndex(from->hardwareIndex());
        made->setSoftwareIndex(from->softwareIndex());
        made->setEnabled(from->isEnabled());
        made->setDid(from->did());
        made->setFid(from->fid());
        made->setVid(from->vid());
        made->setIddDiv(from->iddDiv());
        made->setIddValue(from->iddValue());
        table->pstates.push_back(made);
    }
}

void PStateEditControllerSorn::onAdd()
{
    MessageBoxes::guarded(this, [this] { addNewRow(); });
}

void PStateEditControllerSorn::addNewRow()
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

void PStateEditControllerSorn::onDelete()
{
    MessageBoxes::guarded(this, [this] { deleteSelected(); });
}

void PStateEditControllerSorn::deleteSelected()
{
    if (!removeSelectedRows(this, ui->m_pstateTable, rows))
        return;
    refreshInsertPoints();
    onChange();
}

void PStateEditControllerSorn::onChange()
{
    emit change();
}

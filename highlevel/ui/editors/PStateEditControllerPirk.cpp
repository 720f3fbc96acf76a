#include "highlevel/ui/editors/PStateEditControllerPirk.h"
#include "ui_PStateEditViewPirk.h"

#include "app/Configuration.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStateEditRowPirk.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "highlevel/ui/editors/PStateRowRules.h"
#include "pstates/CorePStateTable.h"
#include "pstates/CorePStatePirk.h"

#include <QHeaderView>

#include <stdexcept>

using namespace PStatePageSupport;

namespace {
// Columns 1 to 3 hold the code combos.
constexpr int FIRST_CODE_COLUMN = 1;
constexpr int LAST_CODE_COLUMN = 3;
constexpr int CODE_COLUMN_WIDTH = 60;

bool sameFields(const CorePStatePirk& row, const CorePState* other)
{
    const CorePStatePirk* pirk = dynamic_cast<const CorePStatePirk*>(other);
    return pirk && row.hardwareIndex() == pirk->hardwareIndex() && row.isEnabled() == pirk->isEnabled()
        && row.didLsd() == pirk->didLsd() && row.didMsd() == pirk->didMsd() && row.vid() == pirk->vid();
}
} // namespace

PStateEditControllerPirk::PStateEditControllerPirk(SystemAccessor* accessor, CorePStateTable* table,
                                                   bool allowUnfusedValues, QWidget* parent)
    : QWidget(parent), ui(new Ui::PStateEditControllerPirkClass), accessor(accessor), m_table(table),
      allowUnfusedValues(allowUnfusedValues)
{
    ui->setupUi(this);
    if (ui->m_pstateTable->columnCount() < PStateEditRowPirk::ColumnCount)
        ui->m_pstateTable->setColumnCount(PStateEditRowPirk::ColumnCount);
    connect(ui->m_selectAll, SIGNAL(clicked()), ui->m_pstateTable, SLOT(selectAll()));
    connect(ui->m_delete, SIGNAL(clicked()), this, SLOT(onDelete()));
    connect(ui->m_add, SIGNAL(clicked()), this, SLOT(onAdd()));
    if (!table) {
        delete ui;
        throw std::runtime_error("Could not find a PState Table for CPU");
    }
    populate();
}

PStateEditControllerPirk::~PStateEditControllerPirk()
{
    for (PStateEditRowPirk* row : rows)
        delete row;
    delete ui;
}

PStateEditRowPirk* PStateEditControllerPirk::addRow(int index, CorePState* pstate)
{
    CorePStatePirk* pirk = nullptr;
    if (pstate) {
        pirk = dynamic_cast<CorePStatePirk*>(pstate);
        if (!pirk)
            throw std::runtime_error("Incorrect PState Type");
    }
    PStateEditRowPirk* row =
        new PStateEditRowPirk(index, accessor, ui->m_pstateTable, m_table, pirk, allowUnfusedValues);
    connect(row, SIGNAL(changed()), this, SLOT(onChange()));
    return row;
}

void PStateEditControllerPirk::populate()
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

void PStateEditControllerPirk::deleteRows()
{
    ui->m_pstateTable->clearContents();
    ui->m_pstateTable->setRowCount(0);
    ui->m_insertPoint->clear();
    for (PStateEditRowPirk* row : rows)
        delete row;
    rows.clear();
}

void PStateEditControllerPirk::reset()
{
    deleteRows();
    populate();
}

void PStateEditControllerPirk::refreshInsertPoints()
{
    ui->m_insertPoint->clear();
    for (PStateEditRowPirk* row : rows)
        ui->m_insertPoint->addItem(row->name());
    ui->m_insertPoint->addItem("Bottom");
}

void PStateEditControllerPirk::updateButtons()
{
    // A new row takes its CPU from the table's first P-state: no table, no actions.
    bool usable = m_table && tableCPU(m_table);
    ui->m_selectAll->setEnabled(usable);
    ui->m_delete->setEnabled(usable);
    ui->m_add->setEnabled(usable);
}

void PStateEditControllerPirk::setTable(CorePStateTable* table)
{
    m_table = table;
    reset();
}

void PStateEditControllerPirk::setAllowUnfusedValues(bool allow)
{
    allowUnfusedValues = allow;
    reset();
}

bool PStateEditControllerPirk::isModified(CorePStateTable* table) const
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

void PStateEditControllerPirk::applyTo(CorePStateTable* table)
{
    if (!m_table || !table || rows.empty())
        return;
    const CPU* cpu = tableCPU(table);
    if (!cpu)
        cpu = rows.front()->pstate()->cpu();
    for (CorePState* pstate : table->pstates)
        delete pstate;
    table->pstates.clear();
    for (PStateEditRowPirk* row : rows) {
        const CorePStatePirk* from = row->pstate();
        CorePStatePirk* made = new CorePStatePirk(*accessor, cpu);
        made->setHardwareIndex(from->hardwareIndex());
        made->setSoftwareIndex(from->softwareIndex());
        made->setEnabled(from->isEnabled());
        made->setDidLsd(from->didLsd());
        made->setDidMsd(from->didMsd());
        made->setVid(from->vid());
        made->setIddDiv(from->iddDiv());
        made->setIddValue(from->iddValue());
        table->pstates.push_back(made);
    }
}

void PStateEditControllerPirk::onAdd()
{
    MessageBoxes::guarded(this, [this] { addNewRow(); });
}

void PStateEditControllerPirk::addNewRow()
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

void PStateEditControllerPirk::onDelete()
{
    MessageBoxes::guarded(this, [this] { deleteSelected(); });
}

void PStateEditControllerPirk::deleteSelected()
{
    if (!removeSelectedRows(this, ui->m_pstateTable, rows))
        return;
    refreshInsertPoints();
    onChange();
}

void PStateEditControllerPirk::onChange()
{
    emit change();
}

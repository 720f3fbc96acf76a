#include "highlevel/ui/editors/PStateEditControllerVesk.h"
#include "ui_PStateEditViewVesk.h"

#include "app/Configuration.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStateEditRowVesk.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "pstates/CorePStateTable.h"
#include "pstates/CorePStateVesk.h"

#include <QHeaderView>

#include <stdexcept>

using namespace PStatePageSupport;

namespace {
// Columns 1 to 5 hold the code combos.
constexpr int FIRST_CODE_COLUMN = 1;
constexpr int LAST_CODE_COLUMN = 5;
constexpr int CODE_COLUMN_WIDTH = 60;

bool sameFields(const CorePStateVesk& row, const CorePState* other)
{
    const CorePStateVesk* vesk = dynamic_cast<const CorePStateVesk*>(other);
    return vesk && row.hardwareIndex() == vesk->hardwareIndex() && row.isEnabled() == vesk->isEnabled()
        && row.did() == vesk->did() && row.fid() == vesk->fid() && row.vid() == vesk->vid()
        && row.nbDid() == vesk->nbDid() && row.nbVid() == vesk->nbVid();
}
} // namespace

PStateEditControllerVesk::PStateEditControllerVesk(SystemAccessor* accessor, CorePStateTable* table,
                                                   bool allowUnfusedValues, QWidget* parent)
    : QWidget(parent), ui(new Ui::PStateEditViewVesk), accessor(accessor), m_table(table),
      allowUnfusedValues(allowUnfusedValues)
{
    ui->setupUi(this);
    if (ui->m_pstateTable->columnCount() < PStateEditRowVesk::ColumnCount)
        ui->m_pstateTable->setColumnCount(PStateEditRowVesk::ColumnCount);
    connect(ui->m_selectAll, SIGNAL(clicked()), ui->m_pstateTable, SLOT(selectAll()));
    connect(ui->m_delete, SIGNAL(clicked()), this, SLOT(onDelete()));
    connect(ui->m_add, SIGNAL(clicked()), this, SLOT(onAdd()));
    if (!table) {
        delete ui;
        throw std::runtime_error("Could not find a PState Table for CPU");
    }
    populate();
}

PStateEditControllerVesk::~PStateEditControllerVesk()
{
    for (PStateEditRowVesk* row : rows)
        delete row;
    delete ui;
}

PStateEditRowVesk* PStateEditControllerVesk::addRow(int index, CorePState* pstate)
{
    CorePStateVesk* vesk = nullptr;
    if (pstate) {
        vesk = dynamic_cast<CorePStateVesk*>(pstate);
        if (!vesk)
            throw std::runtime_error("Incorrect PState Type");
    }
    PStateEditRowVesk* row =
        new PStateEditRowVesk(index, accessor, ui->m_pstateTable, m_table, vesk, allowUnfusedValues);
    connect(row, SIGNAL(changed()), this, SLOT(onChange()));
    return row;
}

void PStateEditControllerVesk::populate()
{
    if (m_table) {
        for (std::size_t i = 0; i < m_table->pstates.size(); ++i)
            rows.push_back(addRow(static_cast<int>(i), m_table->pstates[i]));
    }
    refreshInsertPoints();
    QTableWidget* widget = ui->m_pstateTable;
    widget->resizeColumnsToContents();
    // 60 px does not show a whole "0x%02X" code in every style.
    fitCodeColumns(widget, FIRST_CODE_COLUMN, LAST_CODE_COLUMN, CODE_COLUMN_WIDTH);
    widget->resizeRowsToContents();
    updateButtons();
}

void PStateEditControllerVesk::deleteRows()
{
    ui->m_pstateTable->clearContents();
    ui->m_pstateTable->setRowCount(0);
    ui->m_insertPoint->clear();
    for (PStateEditRowVesk* row : rows)
        delete row;
    rows.clear();
}

void PStateEditControllerVesk::reset()
{
    deleteRows();
    populate();
}

void PStateEditControllerVesk::refreshInsertPoints()
{
    ui->m_insertPoint->clear();
    for (PStateEditRowVesk* row : rows)
        ui->m_insertPoint->addItem(row->name());
    ui->m_insertPoint->addItem("Bottom");
}

void PStateEditControllerVesk::updateButtons()
{
    // A new row takes its CPU from the table's first P-state: no table, no actions.
    bool usable = m_table && tableCPU(m_table);
    ui->m_selectAll->setEnabled(usable);
    ui->m_delete->setEnabled(usable);
    ui->m_add->setEnabled(usable);
}

void PStateEditControllerVesk::setTable(CorePStateTable* table)
{
    m_table = table;
    reset();
}

void PStateEditControllerVesk::setAllowUnfusedValues(bool allow)
{
    allowUnfusedValues = allow;
    reset();
}

bool PStateEditControllerVesk::isModified(CorePStateTable* table) const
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

void PStateEditControllerVesk::applyTo(CorePStateTable* table)
{
    if (!m_table || !table || rows.empty())
        return;
    const CPU* cpu = tableCPU(table);
    if (!cpu)
        cpu = rows.front()->pstate()->cpu();
    for (CorePState* pstate : table->pstates)
        delete pstate;
    table->pstates.clear();
    for (PStateEditRowVesk* row : rows) {
        const CorePStateVesk* from = row->pstate();
        CorePStateVesk* made = new CorePStateVesk(*accessor, cpu);
        made->setHardwareIndex(from->hardwareIndex());
        made->setSoftwareIndex(from->softwareIndex());
        made->setEnabled(from->isEnabled());
        made->setDid(from->did());
        made->setFid(from->fid());
        made->setVid(from->vid());
        made->setNbDid(from->nbDid());
        made->setNbVid(from->nbVid());
        made->setIddDiv(from->iddDiv());
        made->setIddValue(from->iddValue());
        table->pstates.push_back(made);
    }
}

void PStateEditControllerVesk::onAdd()
{
    MessageBoxes::guarded(this, [this] { addNewRow(); });
}

void PStateEditControllerVesk::addNewRow()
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

void PStateEditControllerVesk::onDelete()
{
    MessageBoxes::guarded(this, [this] { deleteSelected(); });
}

void PStateEditControllerVesk::deleteSelected()
{
    if (!removeSelectedRows(this, ui->m_pstateTable, rows))
        return;
    refreshInsertPoints();
    onChange();
}

void PStateEditControllerVesk::onChange()
{
    emit change();
}

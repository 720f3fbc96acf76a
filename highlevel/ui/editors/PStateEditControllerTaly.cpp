/*
 * Edits a Taly P-state table on top of PStateEditListViewOf, which keeps the rows and rebuilds the
 * table on apply. This class supplies the form's widgets, the field comparison and copy, and its
 * own Add step with a row limit that depends on the configuration and the table. Construction must
 * take the widgets before populate(), since the shared steps work through them.
 */
#include "highlevel/ui/editors/PStateEditControllerTaly.h"
#include "ui_PStateEditViewTaly.h"

#include "app/ConfigKeys.h"
#include "highlevel/ui/MessageBoxes.h"
#include "pstates/CorePStateTableTaly.h"

#include <limits>

using namespace PStatePageSupport;

namespace {
// Columns 1 to 3 hold the code combos.
constexpr int FIRST_CODE_COLUMN = 1;
constexpr int LAST_CODE_COLUMN = 3;
} // namespace

PStateEditControllerTaly::PStateEditControllerTaly(SystemAccessor* accessor, CorePStateTable* table,
                                                   bool allowUnfusedValues, QWidget* parent)
    : PStateEditListViewOf(accessor, table, allowUnfusedValues, FIRST_CODE_COLUMN, LAST_CODE_COLUMN, parent)
{
    // The generated struct only holds pointers; the widgets become children of this view and
    // outlive it.
    Ui::PStateEditViewTaly ui;
    ui.setupUi(this);
    // The order must follow the Widgets struct: the last three are all push buttons, so a swap
    // would still compile. A null table throws here, before any row is made.
    takeWidgets({ui.m_pstateTable, ui.m_insertPoint, ui.m_selectAll, ui.m_delete, ui.m_add});
    tableChanged();
    ui.m_nbVID->hide();
    ui.m_nbVoltage->hide();
    ui.m_nbvidTitle->hide();
    nbVoltage = ui.m_nbVoltage;
    populate();
}

bool PStateEditControllerTaly::sameFields(const CorePStateTaly& row, const CorePStateTaly& other) const
{
    return row.hardwareIndex() == other.hardwareIndex() && row.isEnabled() == other.isEnabled()
        && row.did() == other.did() && row.fid() == other.fid() && row.vid() == other.vid();
}

void PStateEditControllerTaly::copyFields(const CorePStateTaly& from, CorePStateTaly& made) const
{
    // The shared applyTo adds only the firmware cap afterwards, so a field not copied here keeps
    // the value its constructor gave it.
    made.setHardwareIndex(from.hardwareIndex());
    made.setEnabled(from.isEnabled());
    made.setDid(from.did());
    made.setFid(from.fid());
    made.setVid(from.vid());
    // The current fields the rows do not show go back as they were read (0 for a new row).
    made.setIddValue(from.iddValue());
    made.setIddDiv(from.iddDiv());
}

// The template follows the table's first P-state; it serves only the hidden NbVID box.
void PStateEditControllerTaly::tableChanged()
{
    const CorePStateTaly* first =
        m_table && !m_table->pstates.empty() ? dynamic_cast<const CorePStateTaly*>(m_table->pstates.front()) : nullptr;
    if (!first)
        return;
    if (!templatePState)
        templatePState.reset(first->clone());
    templatePState->setNbVid(first->nbVid());
}

int PStateEditControllerTaly::rowLimit() const
{
    // With usePStateControl off, both limit checks in addNewRow() pass for any realistic count.
    if (!topLevelBool(ConfigKeys::USE_PSTATE_CONTROL))
        return std::numeric_limits<int>::max();
    const CorePStateTableTaly* taly = dynamic_cast<const CorePStateTableTaly*>(m_table);
    return taly && taly->hasFMaxWorkaround() ? MAX_ROWS_FMAX_WORKAROUND : MAX_ROWS;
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
    // Entry i inserts before row i. With 3 rows, "Bottom" is entry 3, and both it and -1 (no
    // selection) append at 3.
    int idx = widgets.insertPoint->currentIndex();
    if (idx < 0 || idx >= n)
        idx = n;
    // The numbering is worked out before anything changes, so a refusal leaves rows and widgets as
    // they were. The row count alone does not decide: with a limit of 7, a last index of 7 is
    // refused even though fewer than 7 rows exist.
    const std::vector<int> indexes = indexesForNewRow(rows, static_cast<std::size_t>(idx), unreadRegisters(m_table));
    if (indexes.back() >= rowLimit()) {
        warnNoFreeRegister(this);
        return;
    }
    // n is still the count before the insertion; the row must be in the vector before
    // numberNewRow() applies the indexes.
    insertPointAdded(widgets.insertPoint, n);
    rows.insert(rows.begin() + idx, addRow(idx, nullptr));
    numberNewRow(rows, static_cast<std::size_t>(idx), indexes);
    widgets.pstateTable->resizeRowsToContents();
    onChange();
}

bool PStateEditControllerTaly::sharesHardwareIndex() const
{
    return rowsShareAnIndex(rows);
}

// Connected to nothing: the NbVID box stays hidden.
void PStateEditControllerTaly::onNbVIDChange(QString value)
{
    MessageBoxes::guarded(this, [&] {
        if (!templatePState)
            return;
        templatePState->setNbVid(static_cast<uint8_t>(codeOf(value)));
        nbVoltage->setText(QString::asprintf("(%.03f V)", templatePState->nbVoltage()));
        onChange();
    });
}

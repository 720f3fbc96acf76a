/*
 * Edits a table's rows as FID/VID pairs whose names are their positions in the list. The
 * constructor sets up the widgets and fills them; after that, adding or removing rows renumbers
 * those whose position may have changed.
 */
#include "highlevel/ui/editors/PStateEditControllerBrix.h"
#include "ui_PStateEditViewBrix.h"

#include <set>

using namespace PStatePageSupport;

namespace {
// Columns 0 and 1 hold the code combos.
constexpr int FIRST_CODE_COLUMN = 0;
constexpr int LAST_CODE_COLUMN = 1;
} // namespace

PStateEditControllerBrix::PStateEditControllerBrix(SystemAccessor* accessor, CorePStateTable* table,
                                                   bool allowUnfusedValues, QWidget* parent)
    : PStateEditListViewOf(accessor, table, allowUnfusedValues, FIRST_CODE_COLUMN, LAST_CODE_COLUMN, parent)
{
    Ui::PStateEditViewBrix ui;
    ui.setupUi(this);
    takeWidgets({ui.m_pstateTable, ui.m_insertPoint, ui.m_selectAll, ui.m_delete, ui.m_add});
    populate();
}

bool PStateEditControllerBrix::repeatsAFid() const
{
    // A failed insert means the FID was already seen: FIDs 4, 6, 4 return true at the third row,
    // and no rows return false.
    std::set<unsigned> fids;
    for (const PStateEditRowBrix* row : rows)
        if (!fids.insert(row->pstate()->fid()).second)
            return true;
    return false;
}

bool PStateEditControllerBrix::sameFields(const CorePStateBrix& row, const CorePStateBrix& other) const
{
    // Transition timings are left out, so rows that differ only in them count as the same,
    // although copyFields carries them over.
    return row.fid() == other.fid() && row.vid() == other.vid();
}

void PStateEditControllerBrix::copyFields(const CorePStateBrix& from, CorePStateBrix& made) const
{
    made.setFid(from.fid());
    made.setVid(from.vid());
    // The driver's next transition uses these; a new row has the defaults.
    made.setTransitionTimings(from.transitionTimings());
}

void PStateEditControllerBrix::addNewRow()
{
    if (!m_table)
        return;
    const int n = static_cast<int>(rows.size());
    int idx = widgets.insertPoint->currentIndex();
    insertPointAdded(widgets.insertPoint, n);
    // No selection, or an index past the last row, appends. With three rows, index 1 puts the new
    // row at 1 and the loop moves the old rows 1 and 2 to 2 and 3.
    if (idx < 0 || idx >= n) {
        rows.push_back(addRow(n, nullptr));
    } else {
        rows.insert(rows.begin() + idx, addRow(idx, nullptr));
        for (std::size_t i = static_cast<std::size_t>(idx) + 1; i < rows.size(); ++i)
            rows[i]->setIndex(static_cast<int>(i));
    }
    widgets.pstateTable->resizeRowsToContents();
    onChange();
}

// Brix rows have no register: their names are their positions.
void PStateEditControllerBrix::rowsRemoved()
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i]->setIndex(static_cast<int>(i));
}

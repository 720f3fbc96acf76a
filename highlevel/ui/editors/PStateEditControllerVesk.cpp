/*
 * Sets up PStateEditForm for Vesk, whose rows carry north bridge codes besides the core ones, and
 * passes it to the base view. Types is resolved at compile time, so the form calls these static
 * functions directly.
 */
#include "highlevel/ui/editors/PStateEditControllerVesk.h"
#include "ui_PStateEditViewVesk.h"

#include "highlevel/ui/editors/PStateEditForm.h"
#include "highlevel/ui/editors/PStateEditRowVesk.h"
#include "pstates/CorePStateVesk.h"

struct PStateEditControllerVesk::Types {
    using Ui = Ui::PStateEditViewVesk;
    using Row = PStateEditRowVesk;
    using PState = CorePStateVesk;
    static constexpr int MAX_ROWS = PStateEditControllerVesk::MAX_ROWS;

    // Runs after the form has matched hardware index and enable flag. The five codes compared are
    // the same five that copyFields carries over, so what is applied is also what counts as
    // modified.
    static bool sameFields(const PState& row, const PState& other)
    {
        return row.did() == other.did() && row.fid() == other.fid() && row.vid() == other.vid()
            && row.nbDid() == other.nbDid() && row.nbVid() == other.nbVid();
    }

    static void copyFields(const PState& from, PState& to)
    {
        to.setDid(from.did());
        to.setFid(from.fid());
        to.setVid(from.vid());
        to.setNbDid(from.nbDid());
        to.setNbVid(from.nbVid());
    }

    // The code combos sit in columns 1 on; 60 px does not show a whole "0x%02X" code in every style.
    static void fitColumns(QTableWidget* widget) { PStatePageSupport::fitCodeColumns(widget, 1, 5, 60); }
};

PStateEditControllerVesk::PStateEditControllerVesk(SystemAccessor* accessor, CorePStateTable* table,
                                                   bool allowUnfusedValues, QWidget* parent)
    : PStateEditView(parent)
{
    setUp(std::unique_ptr<PStateEditFlow>(new PStateEditForm<Types>(this, accessor, table, allowUnfusedValues)));
}

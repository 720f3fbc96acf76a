/*
 * Binds the shared edit form to Cadi by naming its widgets, row type, P-state type and row limit
 * in one Types struct. Types inherits the static field helpers from Fields, so the form template
 * gets both through a single parameter.
 */
#include "highlevel/ui/editors/PStateEditControllerCadi.h"
#include "ui_PStateEditViewCadi.h"

#include "highlevel/ui/editors/PStateEditForm.h"
#include "highlevel/ui/editors/PStateEditRowCadi.h"
#include "highlevel/ui/editors/PStateRowRules.h"
#include "pstates/CorePStateCadi.h"

struct PStateEditControllerCadi::Types : Fields {
    using Ui = Ui::PStateEditViewCadiClass;
    using Row = PStateEditRowCadi;
    using PState = CorePStateCadi;
    static constexpr int MAX_ROWS = PStateEditControllerCadi::MAX_ROWS;
};

bool PStateEditControllerCadi::Fields::sameFields(const CorePStateCadi& row, const CorePStateCadi& other)
{
    // These are the same four fields that copyFields writes, so a copied P-state compares equal to
    // its source; a field added to one belongs in the other.
    return row.did() == other.did() && row.fid() == other.fid() && row.vid() == other.vid()
        && row.nbPState() == other.nbPState();
}

void PStateEditControllerCadi::Fields::copyFields(const CorePStateCadi& from, CorePStateCadi& to)
{
    to.setDid(from.did());
    to.setFid(from.fid());
    to.setVid(from.vid());
    to.setNbPState(from.nbPState());
}

// The code combos sit in columns 1 on; 60 px does not show a whole "0x%02X" code in every style.
void PStateEditControllerCadi::Fields::fitColumns(QTableWidget* widget)
{
    PStateRowRules::fitCodeColumns(widget, 1, 3, 60);
}

PStateEditControllerCadi::PStateEditControllerCadi(SystemAccessor* accessor, CorePStateTable* table,
                                                   bool allowUnfusedValues, QWidget* parent)
    : PStateEditView(parent)
{
    // The form is handed over as a PStateEditFlow, which keeps Types private to this source file.
    setUp(std::unique_ptr<PStateEditFlow>(new PStateEditForm<Types>(this, accessor, table, allowUnfusedValues)));
}

/*
 * Plugs the Sorn form, row and P-state classes into PStateEditForm, which does the editing work;
 * the base view receives that form from the constructor and sees it only as a PStateEditFlow.
 */
#include "highlevel/ui/editors/PStateEditControllerSorn.h"
#include "ui_PStateEditViewSorn.h"

#include "highlevel/ui/editors/PStateEditForm.h"
#include "highlevel/ui/editors/PStateEditRowSorn.h"
#include "highlevel/ui/editors/PStateRowRules.h"
#include "pstates/CorePStateSorn.h"

struct PStateEditControllerSorn::Types {
    using Ui = Ui::PStateEditControllerSornClass;
    using Row = PStateEditRowSorn;
    using PState = CorePStateSorn;
    static constexpr int MAX_ROWS = PStateEditControllerSorn::MAX_ROWS;

    static bool sameFields(const PState& row, const PState& other)
    {
        return row.did() == other.did() && row.fid() == other.fid() && row.vid() == other.vid();
    }

    // Called from the form's applyTo on a newly made P-state; the form itself copies indexes,
    // enable flag, current fields and firmware cap. Keep the codes here matched with sameFields,
    // or an edit could be applied but not reported as modified.
    static void copyFields(const PState& from, PState& to)
    {
        to.setDid(from.did());
        to.setFid(from.fid());
        to.setVid(from.vid());
    }

    // The code combos sit in columns 1 on; 60 px does not show a whole "0x%02X" code in every style.
    static void fitColumns(QTableWidget* widget) { PStateRowRules::fitCodeColumns(widget, 1, 3, 60); }
};

PStateEditControllerSorn::PStateEditControllerSorn(SystemAccessor* accessor, CorePStateTable* table,
                                                   bool allowUnfusedValues, QWidget* parent)
    : PStateEditView(parent)
{
    setUp(std::unique_ptr<PStateEditFlow>(new PStateEditForm<Types>(this, accessor, table, allowUnfusedValues)));
}

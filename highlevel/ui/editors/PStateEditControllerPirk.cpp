/*
 * Fits the shared PStateEditForm to Pirk: Types supplies the form, row and P-state classes plus
 * the family's field handling, and the constructor hands the finished form to the base view as a
 * PStateEditFlow.
 */
#include "highlevel/ui/editors/PStateEditControllerPirk.h"
#include "ui_PStateEditViewPirk.h"

#include "highlevel/ui/editors/PStateEditForm.h"
#include "highlevel/ui/editors/PStateEditRowPirk.h"
#include "highlevel/ui/editors/PStateRowRules.h"
#include "pstates/CorePStatePirk.h"

struct PStateEditControllerPirk::Types {
    using Ui = Ui::PStateEditControllerPirkClass;
    using Row = PStateEditRowPirk;
    using PState = CorePStatePirk;
    static constexpr int MAX_ROWS = PStateEditControllerPirk::MAX_ROWS;

    // The form has already compared hardware index and enable flag, so only these codes remain; a
    // difference in IddDiv or IddValue alone does not count as a modification.
    static bool sameFields(const PState& row, const PState& other)
    {
        return row.didLsd() == other.didLsd() && row.didMsd() == other.didMsd() && row.vid() == other.vid();
    }

    static void copyFields(const PState& from, PState& to)
    {
        to.setDidLsd(from.didLsd());
        to.setDidMsd(from.didMsd());
        to.setVid(from.vid());
    }

    // The code combos sit in columns 1 on; 60 px does not show a whole "0x%02X" code in every style.
    static void fitColumns(QTableWidget* widget) { PStateRowRules::fitCodeColumns(widget, 1, 3, 60); }
};

PStateEditControllerPirk::PStateEditControllerPirk(SystemAccessor* accessor, CorePStateTable* table,
                                                   bool allowUnfusedValues, QWidget* parent)
    : PStateEditView(parent)
{
    setUp(std::unique_ptr<PStateEditFlow>(new PStateEditForm<Types>(this, accessor, table, allowUnfusedValues)));
}

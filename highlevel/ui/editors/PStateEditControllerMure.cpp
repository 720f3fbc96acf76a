/*
 * Binds the shared PStateEditForm to the Mure form, row and P-state types. Types takes field
 * comparison, copying and column widths from Cadi's Fields struct, so a change there also alters
 * how Mure rows are compared, applied and sized.
 */
#include "highlevel/ui/editors/PStateEditControllerMure.h"
#include "ui_PStateEditViewMure.h"

#include "highlevel/ui/editors/PStateEditControllerCadi.h"
#include "highlevel/ui/editors/PStateEditForm.h"
#include "highlevel/ui/editors/PStateEditRowMure.h"
#include "pstates/CorePStateMure.h"

struct PStateEditControllerMure::Types : PStateEditControllerCadi::Fields {
    using Ui = Ui::PStateEditViewMureClass;
    using Row = PStateEditRowMure;
    using PState = CorePStateMure;
    static constexpr int MAX_ROWS = PStateEditControllerMure::MAX_ROWS;
};

PStateEditControllerMure::PStateEditControllerMure(SystemAccessor* accessor, CorePStateTable* table,
                                                   bool allowUnfusedValues, QWidget* parent)
    : PStateEditView(parent)
{
    setUp(std::unique_ptr<PStateEditFlow>(new PStateEditForm<Types>(this, accessor, table, allowUnfusedValues)));
}

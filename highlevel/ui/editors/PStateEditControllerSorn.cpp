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
    : QWidget(parent), form(new PStateEditForm<Types>(this, accessor, table, allowUnfusedValues))
{
    form->setup();
}

PStateEditControllerSorn::~PStateEditControllerSorn() = default;

void PStateEditControllerSorn::populate()
{
    form->populate();
}

void PStateEditControllerSorn::reset()
{
    form->reset();
}

void PStateEditControllerSorn::refreshInsertPoints()
{
    form->refreshInsertPoints();
}

void PStateEditControllerSorn::setTable(CorePStateTable* table)
{
    form->setTable(table);
}

void PStateEditControllerSorn::setAllowUnfusedValues(bool allow)
{
    form->setAllowUnfusedValues(allow);
}

bool PStateEditControllerSorn::isModified(CorePStateTable* table) const
{
    return form->isModified(table);
}

void PStateEditControllerSorn::applyTo(CorePStateTable* table)
{
    form->applyTo(table);
}

CorePStateTable* PStateEditControllerSorn::table() const
{
    return form->table();
}

bool PStateEditControllerSorn::sharesHardwareIndex() const
{
    return form->sharesHardwareIndex();
}

void PStateEditControllerSorn::onAdd()
{
    form->onAdd();
}

void PStateEditControllerSorn::onDelete()
{
    form->onDelete();
}

void PStateEditControllerSorn::onChange()
{
    emit change();
}

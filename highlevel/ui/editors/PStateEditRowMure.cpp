/*
 * Puts a Mure P-state into the Cadi row: the constructor checks the table, stores its boosted
 * count and hands a Mure copy or a new Mure P-state to the Cadi build, which makes the cells.
 */
#include "highlevel/ui/editors/PStateEditRowMure.h"

#include "pstates/CorePStateMure.h"
#include "pstates/CorePStateTableMure.h"

PStateEditRowMure::PStateEditRowMure(int index, SystemAccessor* accessor, QTableWidget* tableWidget,
                                     CorePStateTable* table, CorePStateMure* pstate, bool allowUnfusedValues)
    : PStateEditRowCadi(accessor, tableWidget)
{
    const CorePStateTableMure& mureTable = *tableOf<CorePStateTableMure>(table);
    // Must precede build, which numbers a new row through boostStates: with 2 boosted states,
    // position 3 gets software index 1, but 3 if the count were still 0.
    m_tableBoostStates = mureTable.boostStateCount();
    if (pstate)
        build(index, mureTable, copyOf<CorePStateMure>(*pstate), false, allowUnfusedValues);
    else
        build(index, mureTable, new CorePStateMure(*accessor, PStatePageSupport::tableCPU(table)), true,
              allowUnfusedValues);
}

// Every P-state the row holds was made or copied as a Mure P-state.
CorePStateMure* PStateEditRowMure::pstate() const
{
    return static_cast<CorePStateMure*>(PStateEditRowCadi::pstate());
}

int PStateEditRowMure::boostStates() const
{
    return m_tableBoostStates;
}

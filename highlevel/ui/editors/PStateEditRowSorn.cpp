/*
 * Makes a Sorn row from a checked table and a copied or new P-state. Unfused values widen only the
 * VID list; the FID and DID lists stay the same.
 */
#include "highlevel/ui/editors/PStateEditRowSorn.h"

#include "pstates/CorePStateTableSorn.h"

PStateEditRowSorn::PStateEditRowSorn(int index, SystemAccessor* accessor, QTableWidget* tableWidget,
                                     CorePStateTable* table, CorePStateSorn* pstate, bool allowUnfusedValues)
    : PStateEditRowOf(accessor, tableWidget, IndexRule::BoostedAtLeastMinusOne)
{
    const CorePStateTableSorn& sornTable = *tableOf<CorePStateTableSorn>(table);
    if (pstate) {
        own(copyOf<CorePStateSorn>(*pstate));
    } else {
        own(new CorePStateSorn(*accessor, PStatePageSupport::tableCPU(table)));
        this->pstate()->setVid(sornTable.maxVid());
        this->pstate()->setNbVid(sornTable.maxVid());
        // Only a new P-state is numbered; a copy keeps its indexes until setIndex is called.
        number(index);
    }
    build(index,
          {enableBox(Enable), fidCodes(FID, FID_MAX, {Frequency}), didCodes(DID, DID_MAX, {Frequency}, didCodesLeftOut()),
           vidCodes(VID, sornTable, VID_MAX, allowUnfusedValues, {Voltage})},
          {{IddDiv, iddDivOf}, {IddValue, iddValueOf}, {Frequency, frequencyOf}, {Voltage, voltageOf},
           {Current, currentOf}});
}

const std::set<unsigned>& PStateEditRowSorn::didCodesLeftOut()
{
    // Taken from 0 to 0Fh, these six leave ten codes: 0 to 8 and 0Eh.
    static const std::set<unsigned> codes = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0F};
    return codes;
}

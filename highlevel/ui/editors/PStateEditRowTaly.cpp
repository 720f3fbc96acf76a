/*
 * Makes a Taly row, whose numbering needs no boosted count because the hardware index is the
 * position. A new P-state gets its VID and index before build reads it into the cells.
 */
#include "highlevel/ui/editors/PStateEditRowTaly.h"

#include "pstates/CorePStateTableTaly.h"

PStateEditRowTaly::PStateEditRowTaly(int index, SystemAccessor* accessor, QTableWidget* tableWidget,
                                     const CorePStateTable* table, const CorePState* pstate, bool allowUnfusedValues)
    : PStateEditRowOf(accessor, tableWidget, IndexRule::HardwareIndex)
{
    const CorePStateTableTaly& talyTable = *tableOf<const CorePStateTableTaly>(table);
    if (pstate) {
        own(copyOf<CorePStateTaly>(*pstate));
    } else {
        // Disabled, FID and DID 0 (800 MHz), at the highest allowed voltage.
        own(new CorePStateTaly(*accessor, PStatePageSupport::tableCPU(table)));
        this->pstate()->setVid(talyTable.maxVid());
        number(index);
    }
    // Unfused values extend the DID list from 0-3 to 0-7 and free the VID list from the table's
    // limits; the FID list is 0-3Fh either way.
    build(index,
          {enableBox(Enable), fidCodes(FID, FID_MAX, {Frequency}),
           didCodes(DID, allowUnfusedValues ? DID_MAX : DID_FUSED_MAX, {Frequency}),
           vidCodes(VID, talyTable, VID_MAX, allowUnfusedValues, {Voltage})},
          {{Frequency, frequencyOf}, {Voltage, voltageOf}});
}

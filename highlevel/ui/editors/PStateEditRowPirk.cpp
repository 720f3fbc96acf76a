/*
 * Makes a Pirk row with two divisor lists and a VID list to edit, and texts that follow them. Its
 * indexes depend on a boosted count asked of the processor through the accessor, so the numbering
 * of a new row and a later renumbering both go through boostStates.
 */
#include "highlevel/ui/editors/PStateEditRowPirk.h"

#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTablePirk.h"

PStateEditRowPirk::PStateEditRowPirk(int index, SystemAccessor* accessor, QTableWidget* tableWidget,
                                     CorePStateTable* table, CorePStatePirk* pstate, bool allowUnfusedValues)
    : PStateEditRowOf(accessor, tableWidget, IndexRule::BoostedAtLeastMinusOne)
{
    const CorePStateTablePirk& pirkTable = *tableOf<CorePStateTablePirk>(table);
    if (pstate) {
        own(copyOf<CorePStatePirk>(*pstate));
    } else {
        own(new CorePStatePirk(*accessor, PStatePageSupport::tableCPU(table)));
        this->pstate()->setVid(pirkTable.maxVid());
        // The NB VID has no cell in this row, so a new P-state gets its value here.
        this->pstate()->setNbVid(pirkTable.maxVid());
        // The override below is already reached from this constructor's body. With 3 boosted
        // states, position 0 would give software index -3, which the index rule raises to -1.
        number(index);
    }
    const unsigned didMsdMax = allowUnfusedValues ? DIDMSD_MAX : DIDMSD_FUSED_MAX;
    const unsigned didLsdMax = allowUnfusedValues ? DIDLSD_MAX : DIDLSD_FUSED_MAX;
    build(index,
          {enableBox(Enable),
           codes(
               DIDMSD, [](const CorePStatePirk& p) -> unsigned { return p.didMsd(); },
               [](CorePStatePirk& p, uint8_t code) { p.setDidMsd(code); }, 0, didMsdMax, {Frequency}),
           codes(
               DIDLSD, [](const CorePStatePirk& p) -> unsigned { return p.didLsd(); },
               [](CorePStatePirk& p, uint8_t code) { p.setDidLsd(code); }, 0, didLsdMax, {Frequency}),
           vidCodes(VID, pirkTable, VID_MAX, allowUnfusedValues, {Voltage})},
          {{IddDiv, iddDivOf}, {IddValue, iddValueOf}, {Frequency, frequencyOf}, {Voltage, voltageOf},
           {Current, currentOf}});
}

int PStateEditRowPirk::boostStates(SystemAccessor* accessor)
{
    // Without boost support the software index equals the position.
    return CorePStatePirk::boostSupportedOn(*accessor) ? PStatePageSupport::boostStateCount(accessor) : 0;
}

int PStateEditRowPirk::boostStates() const
{
    return boostStates(accessor());
}

/*
 * Builds a Brix row in one pass: the table is checked, a P-state is copied or made, the code
 * ranges are chosen from its revision, and build fills the cells from it. Later edits run through
 * the column entries given here.
 */
#include "highlevel/ui/editors/PStateEditRowBrix.h"

#include "pstates/CorePStateTableBrix.h"

PStateEditRowBrix::PStateEditRowBrix(int index, SystemAccessor* accessor, QTableWidget* tableWidget,
                                     const CorePStateTable* table, const CorePState* pstate, bool allowUnfusedValues)
    : PStateEditRowOf(accessor, tableWidget, IndexRule::Position)
{
    const CorePStateTableBrix& brixTable = *tableOf<const CorePStateTableBrix>(table);
    if (pstate) {
        own(copyOf<CorePStateBrix>(*pstate));
    } else {
        // FID 0 (800 MHz) at the highest allowed voltage, default transition timings.
        own(new CorePStateBrix(*accessor, PStatePageSupport::tableCPU(table)));
        // Set before build, which reads the P-state once to choose the codes and write the texts.
        this->pstate()->setVid(brixTable.maxVid());
    }

    const bool sixBit = this->pstate()->revision() >= SIX_BIT_REVISION;
    const unsigned fidMax = allowUnfusedValues ? FID_UNFUSED_MAX : brixTable.maxFid();
    const unsigned vidMin = allowUnfusedValues ? 0 : brixTable.maxVid();
    // With unfused values, revision 4 lists FID 0, 2, ... 42 and VID 0-1Fh, revision 5 FID 0, 1,
    // ... 42 and VID 0-3Fh.
    const unsigned vidMax = allowUnfusedValues ? (sixBit ? VID_MAX_6BIT : VID_MAX_5BIT) : brixTable.minVid();
    build(index,
          {fidCodes(FID, fidMax, {Frequency}, {}, sixBit ? 1 : FID_STEP_OLD_REVISION),
           vidCodes(VID, vidMin, vidMax, {Voltage})},
          {{Frequency, frequencyOf}, {Voltage, voltageOf}});
}

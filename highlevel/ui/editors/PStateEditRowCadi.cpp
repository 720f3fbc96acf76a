/*
 * Makes the row of a Cadi P-state in two stages, so that a derived row can reuse the second. The
 * protected constructor only sets up an empty row; build then takes over the P-state, prepares a
 * made one and describes the cells to the base template.
 */
#include "highlevel/ui/editors/PStateEditRowCadi.h"

#include "pstates/CorePStateTableCadi.h"

PStateEditRowCadi::PStateEditRowCadi(int index, SystemAccessor* accessor, QTableWidget* tableWidget,
                                     CorePStateTable* table, CorePStateCadi* pstate, bool allowUnfusedValues)
    : PStateEditRowCadi(accessor, tableWidget)
{
    const CorePStateTableCadi& cadiTable = *tableOf<CorePStateTableCadi>(table);
    if (pstate)
        build(index, cadiTable, copyOf<CorePStateCadi>(*pstate), false, allowUnfusedValues);
    else
        build(index, cadiTable, new CorePStateCadi(*accessor, PStatePageSupport::tableCPU(table)), true,
              allowUnfusedValues);
}

PStateEditRowCadi::PStateEditRowCadi(SystemAccessor* accessor, QTableWidget* tableWidget)
    : PStateEditRowOf(accessor, tableWidget, IndexRule::BoostedAtLeastMinusOne)
{
}

void PStateEditRowCadi::build(int index, const CorePStateTableCadi& table, CorePStateCadi* own, bool made,
                              bool allowUnfusedValues)
{
    // Ownership passes first, since the pointer arrives raw and the later steps work on the row's
    // P-state. The parameter hides the method, hence the qualified call.
    PStateEditRow::own(own);
    // A copy keeps the VID and indexes it came with.
    if (made) {
        own->setVid(table.maxVid());
        number(index);
    }
    PStateEditRowOf::build(
        index,
        {enableBox(Enable), fidCodes(CpuFid, FID_MAX, {Frequency}, fidCodesLeftOut()),
         didCodes(CpuDid, DID_MAX, {Frequency}, didCodesLeftOut()),
         vidCodes(CpuVid, table, VID_MAX, allowUnfusedValues, {Voltage}),
         box(
             NbPState, [](const CorePStateCadi& p) -> unsigned { return p.nbPState(); },
             [](CorePStateCadi& p, uint8_t set) { p.setNbPState(set); })},
        {{Frequency, frequencyOf}, {Voltage, voltageOf}, {Current, currentOf}});
}

const std::set<unsigned>& PStateEditRowCadi::fidCodesLeftOut()
{
    static const std::set<unsigned> codes = [] {
        std::set<unsigned> made;
        // Sixteen codes, 30h to 3Fh, so the FID list ends at 2Fh even with unfused values.
        for (unsigned code = 0x30; code <= FID_MAX; ++code)
            made.insert(code);
        return made;
    }();
    return codes;
}

const std::set<unsigned>& PStateEditRowCadi::didCodesLeftOut()
{
    // Leaves DID 0 to 4 of the range 0 to 7.
    static const std::set<unsigned> codes = {0x05, 0x06, 0x07};
    return codes;
}

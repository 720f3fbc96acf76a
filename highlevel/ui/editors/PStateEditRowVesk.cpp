/*
 * Makes a Vesk row that edits the core codes and the NB codes side by side. Each list names the
 * text it refreshes, so a core edit rewrites the core frequency or voltage and an NB edit the NB
 * one.
 */
#include "highlevel/ui/editors/PStateEditRowVesk.h"

#include "pstates/CorePStateTableVesk.h"

using namespace PStatePageSupport;

PStateEditRowVesk::PStateEditRowVesk(int index, SystemAccessor* accessor, QTableWidget* tableWidget,
                                     CorePStateTable* table, CorePStateVesk* pstate, bool allowUnfusedValues)
    : PStateEditRowOf(accessor, tableWidget, IndexRule::Boosted)
{
    const CorePStateTableVesk& veskTable = *tableOf<CorePStateTableVesk>(table);
    if (pstate) {
        own(copyOf<CorePStateVesk>(*pstate));
    } else {
        own(new CorePStateVesk(*accessor, tableCPU(table)));
        this->pstate()->setVid(veskTable.maxVid());
        this->pstate()->setNbVid(veskTable.maxVid());
        // Needs the owned P-state. This index rule has no lower limit: position 0 with 2 boosted
        // states gives software index -2.
        number(index);
    }

    // The NB VID list is the VID list.
    EditColumn nbVid = vidCodes(NbVID, veskTable, VID_MAX, allowUnfusedValues, {NbVoltage});
    // The entry still reads and writes the core VID at this point. Both functions have to be
    // replaced: get picks the code shown at first, set stores an edit.
    nbVid.get = [](const CorePStateVesk& p) -> unsigned { return p.nbVid(); };
    nbVid.set = [](CorePStateVesk& p, uint8_t code) { p.setNbVid(code); };
    build(index,
          {enableBox(Enable), fidCodes(FID, allowUnfusedValues ? FID_MAX : FID_FUSED_MAX, {Frequency}),
           didCodes(DID, allowUnfusedValues ? DID_MAX : DID_FUSED_MAX, {Frequency}),
           vidCodes(VID, veskTable, VID_MAX, allowUnfusedValues, {Voltage}), nbVid,
           codes(
               NbDID, [](const CorePStateVesk& p) -> unsigned { return p.nbDid(); },
               [](CorePStateVesk& p, uint8_t code) { p.setNbDid(code); }, 0, NBDID_MAX, {NbFrequency})},
          {{Frequency, frequencyOf},
           {Voltage, voltageOf},
           {NbFrequency, [](const CorePStateVesk& p) { return frequencyText(p.nbFrequency()); }},
           {NbVoltage, [](const CorePStateVesk& p) { return voltageText(p.nbVoltage()); }}});
}

/*
 * Fits the shared P-state page to Sorn, with its own storage code because its FID and DID widths
 * differ from Cadi's and it has no NB P-state field. The constructor sets two configuration
 * switches and then passes build() a form instantiated over Types. savePState writes a P-state's
 * fields under keys chosen by root, table and index, and loadPState reads them back through
 * width-checked codes.
 */
#include "highlevel/ui/editors/PStateConfigControllerSorn.h"

#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "highlevel/ui/editors/PStateConfigForm.h"
#include "highlevel/ui/editors/PStateEditControllerSorn.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "highlevel/ui/editors/PStateRowRules.h"
#include "pstates/CorePStateSorn.h"
#include "pstates/CorePStateTableSorn.h"

using namespace PStatePageSupport;

namespace {
// Register field widths of the stored codes.
constexpr unsigned FID_BITS = 5;
// One bit more than Cadi's DID, and the FID one bit less: a DID of 12 fits here but not in Cadi's
// three bits, while a FID of 40 fits Cadi's six bits but not these five.
constexpr unsigned DID_BITS = 4;
constexpr unsigned VID_BITS = 7;
} // namespace

struct PStateConfigControllerSorn::Types {
    using View = PStateEditControllerSorn;
    using PState = CorePStateSorn;

    // The VID, the enable flag and the currents keep their values; only the two frequency codes
    // are cleared.
    static void blankFields(PState& pstate)
    {
        pstate.setFid(0);
        pstate.setDid(0);
    }

    static int boostStates(SystemAccessor* accessor, const CorePStateTable*) { return PStatePageSupport::boostStateCount(accessor); }

    // The parameter hides the function of the same name above, so the caller passes in the count
    // it got from boostStates().
    static int softwareIndex(int position, int boostStates) { return PStateRowRules::softwareIndex(position, boostStates); }
};

PStateConfigControllerSorn::PStateConfigControllerSorn(SystemAccessor* accessor,
                                                       CorePStateTable::CorePStateTableList* tables,
                                                       QWidget* parent)
    : PStateConfigPage(parent)
{
    // This page edits the P-state registers themselves, so the firmware-driven mode is off.
    Configuration::instance().child(ConfigKeys::TRACK_PMIN).setValue<bool>(true);
    Configuration::instance().child(ConfigKeys::USE_COFVID).setValue<bool>(false);
    // The form takes a reference to this page, and build() receives ownership of the form through
    // the unique_ptr.
    build(std::unique_ptr<PStateConfigFlow>(new PStateConfigForm<Types>(*this, accessor, tables)));
}

void PStateConfigControllerSorn::savePState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    // Requires a non-null Sorn P-state; any other type throws std::bad_cast with nothing yet
    // stored.
    CorePStateSorn& sorn = dynamic_cast<CorePStateSorn&>(*pstate);
    pstateKey(root, table, pstateIndex, ConfigKeys::ENABLE).setValue<bool>(sorn.isEnabled());
    pstateKey(root, table, pstateIndex, ConfigKeys::FID).setValue<unsigned int>(sorn.fid());
    pstateKey(root, table, pstateIndex, ConfigKeys::DID).setValue<unsigned int>(sorn.did());
    pstateKey(root, table, pstateIndex, ConfigKeys::VID).setValue<unsigned int>(sorn.vid());
    storeCurrents(sorn, root, table, pstateIndex);
}

void PStateConfigControllerSorn::loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    CorePStateSorn& sorn = dynamic_cast<CorePStateSorn&>(*pstate);
    sorn.setEnabled(pstateKey(root, table, pstateIndex, ConfigKeys::ENABLE).getValue<bool>());
    // Holds the present FID, so the P-state keeps it unless loadCode returns true; DID and VID
    // below follow the same pattern.
    uint8_t code = sorn.fid();
    if (loadCode(root, table, pstateIndex, ConfigKeys::FID, FID_BITS, code))
        sorn.setFid(code);
    code = sorn.did();
    if (loadCode(root, table, pstateIndex, ConfigKeys::DID, DID_BITS, code))
        sorn.setDid(code);
    code = sorn.vid();
    if (loadCode(root, table, pstateIndex, ConfigKeys::VID, VID_BITS, code))
        sorn.setVid(code);
    // The currents go through the shared helper, the counterpart of storeCurrents in savePState,
    // with the same root, table and index.
    loadCurrents(sorn, root, table, pstateIndex);
}

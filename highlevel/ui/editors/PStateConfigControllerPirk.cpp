/*
 * Fits the shared P-state page to Pirk, whose P-states are stored as two DID codes and a VID, with
 * no FID or NB P-state. The constructor first sets two configuration switches, then gives build()
 * a form instantiated over Types. savePState and loadPState translate between a CorePStatePirk and
 * its keys, and must name the same keys for a saved table to load again.
 */
#include "highlevel/ui/editors/PStateConfigControllerPirk.h"

#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "highlevel/ui/editors/PStateConfigForm.h"
#include "highlevel/ui/editors/PStateEditControllerPirk.h"
#include "highlevel/ui/editors/PStateEditRowPirk.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "highlevel/ui/editors/PStateRowRules.h"
#include "pstates/CorePStatePirk.h"
#include "pstates/CorePStateTablePirk.h"

using namespace PStatePageSupport;

namespace {
// Register field widths of the stored codes.
constexpr unsigned DIDMSD_BITS = 5;
// Four bits hold 0 to 15, while DIDMSD_BITS, at five, allows 0 to 31; swapping the two would
// refuse valid DidMsd codes above 15.
constexpr unsigned DIDLSD_BITS = 4;
constexpr unsigned VID_BITS = 7;
} // namespace

struct PStateConfigControllerPirk::Types {
    using View = PStateEditControllerPirk;
    using PState = CorePStatePirk;

    // Both DID codes go to zero; the VID, the enable flag and the currents are left alone.
    static void blankFields(PState& pstate)
    {
        pstate.setDidMsd(0);
        pstate.setDidLsd(0);
    }

    // Uses the edit row's own count, so that the form and the rows agree on how many boost states
    // there are.
    static int boostStates(SystemAccessor* accessor, const CorePStateTable*) { return PStateEditRowPirk::boostStates(accessor); }

    static int softwareIndex(int position, int boostStates) { return PStateRowRules::softwareIndex(position, boostStates); }
};

PStateConfigControllerPirk::PStateConfigControllerPirk(SystemAccessor* accessor,
                                                       CorePStateTable::CorePStateTableList* tables,
                                                       QWidget* parent)
    : PStateConfigPage(parent)
{
    // This page edits the P-state registers themselves, so the firmware-driven mode is off.
    Configuration::instance().child(ConfigKeys::TRACK_PMIN).setValue<bool>(true);
    Configuration::instance().child(ConfigKeys::USE_COFVID).setValue<bool>(false);
    // Both switches are set before the form exists, and each construction of the page overwrites
    // whatever values the configuration held.
    build(std::unique_ptr<PStateConfigFlow>(new PStateConfigForm<Types>(*this, accessor, tables)));
}

void PStateConfigControllerPirk::savePState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    // The cast throws std::bad_cast for another P-state type, before any key is touched.
    CorePStatePirk& pirk = dynamic_cast<CorePStatePirk&>(*pstate);
    pstateKey(root, table, pstateIndex, ConfigKeys::ENABLE).setValue<bool>(pirk.isEnabled());
    pstateKey(root, table, pstateIndex, ConfigKeys::DID_LSD).setValue<unsigned int>(pirk.didLsd());
    pstateKey(root, table, pstateIndex, ConfigKeys::DID_MSD).setValue<unsigned int>(pirk.didMsd());
    pstateKey(root, table, pstateIndex, ConfigKeys::VID).setValue<unsigned int>(pirk.vid());
    storeCurrents(pirk, root, table, pstateIndex);
}

void PStateConfigControllerPirk::loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    CorePStatePirk& pirk = dynamic_cast<CorePStatePirk&>(*pstate);
    pirk.setEnabled(pstateKey(root, table, pstateIndex, ConfigKeys::ENABLE).getValue<bool>());
    // The code starts from the P-state's present value and is set only if loadCode returns true,
    // so a false result leaves the field unchanged.
    uint8_t code = pirk.didMsd();
    if (loadCode(root, table, pstateIndex, ConfigKeys::DID_MSD, DIDMSD_BITS, code))
        pirk.setDidMsd(code);
    // Seeded again for each field; otherwise the DidMsd code would be carried into the DidLsd
    // load.
    code = pirk.didLsd();
    if (loadCode(root, table, pstateIndex, ConfigKeys::DID_LSD, DIDLSD_BITS, code))
        pirk.setDidLsd(code);
    code = pirk.vid();
    if (loadCode(root, table, pstateIndex, ConfigKeys::VID, VID_BITS, code))
        pirk.setVid(code);
    loadCurrents(pirk, root, table, pstateIndex);
}

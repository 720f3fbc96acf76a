/*
 * Fills in the Vesk side of the page flow that PStateConfigForm<Types> writes for the indexed
 * families. The constructor hands the base page a form instantiated with Types, and the form calls
 * back into savePState and loadPState for each P-state it stores or reads. Those two methods work
 * on the same configuration keys, so a field added to one belongs in the other as well.
 */
#include "highlevel/ui/editors/PStateConfigControllerVesk.h"

#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "highlevel/ui/editors/PStateConfigForm.h"
#include "highlevel/ui/editors/PStateEditControllerVesk.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "pstates/CorePStateVesk.h"
#include "pstates/CorePStateTableVesk.h"

using namespace PStatePageSupport;

namespace {
// Register field widths of the stored codes.
constexpr unsigned FID_BITS = 6;
constexpr unsigned DID_BITS = 3;
constexpr unsigned VID_BITS = 7;
constexpr unsigned NBVID_BITS = 7;
constexpr unsigned NBFID_BITS = 5;
constexpr unsigned NBDID_BITS = 1;
} // namespace

struct PStateConfigControllerVesk::Types {
    using View = PStateEditControllerVesk;
    using PState = CorePStateVesk;

    // writeInitialKeys calls this on a scratch P-state it has already disabled and given VID 0,
    // then passes it to savePState.
    static void blankFields(PState& pstate)
    {
        pstate.setFid(0);
        pstate.setDid(0);
        pstate.setNbVid(0);
        pstate.setNbFid(0);
    }

    // The count comes from the accessor alone; the table makes no difference for this family.
    static int boostStates(SystemAccessor* accessor, const CorePStateTable*) { return PStatePageSupport::boostStateCount(accessor); }

    // The form passes the hardware index as position. With 2 boosted states, index 3 becomes
    // software index 1 and index 0 becomes -2, so boosted P-states come out negative.
    static int softwareIndex(int position, int boostStates) { return position - boostStates; }
};

PStateConfigControllerVesk::PStateConfigControllerVesk(SystemAccessor* accessor,
                                                       CorePStateTable::CorePStateTableList* tables,
                                                       QWidget* parent)
    : PStateConfigPage(parent)
{
    // The form's build() stores the first keys through the virtual savePState, so it can run no
    // earlier than this body: during the base constructor the call would not reach the Vesk
    // override.
    build(std::unique_ptr<PStateConfigFlow>(new PStateConfigForm<Types>(*this, accessor, tables)));
}

void PStateConfigControllerVesk::savePState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    // A P-state of another family throws std::bad_cast here, before any key is written.
    CorePStateVesk& vesk = dynamic_cast<CorePStateVesk&>(*pstate);
    pstateKey(root, table, pstateIndex, ConfigKeys::ENABLE).setValue<bool>(vesk.isEnabled());
    // The first typed write fixes a key's type, so codes stay unsigned int here although the
    // P-state holds them in 8 bits.
    pstateKey(root, table, pstateIndex, ConfigKeys::FID).setValue<unsigned int>(vesk.fid());
    pstateKey(root, table, pstateIndex, ConfigKeys::DID).setValue<unsigned int>(vesk.did());
    pstateKey(root, table, pstateIndex, ConfigKeys::VID).setValue<unsigned int>(vesk.vid());
    pstateKey(root, table, pstateIndex, ConfigKeys::NB_FID).setValue<unsigned int>(vesk.nbFid());
    pstateKey(root, table, pstateIndex, ConfigKeys::NB_VID).setValue<unsigned int>(vesk.nbVid());
    pstateKey(root, table, pstateIndex, ConfigKeys::NB_DID).setValue<unsigned int>(vesk.nbDid());
    storeCurrents(vesk, root, table, pstateIndex);
}

// Also serves the dry read in checkStoredConfiguration, where the target is a scratch P-state, so
// it must change nothing but the P-state it is given.
void PStateConfigControllerVesk::loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    CorePStateVesk& vesk = dynamic_cast<CorePStateVesk&>(*pstate);
    vesk.setEnabled(pstateKey(root, table, pstateIndex, ConfigKeys::ENABLE).getValue<bool>());
    // Each code starts from the P-state's present value and is set only when the load returns
    // true; otherwise the field keeps what the copied P-state held.
    uint8_t code = vesk.fid();
    if (loadCode(root, table, pstateIndex, ConfigKeys::FID, FID_BITS, code))
        vesk.setFid(code);
    // The variable is shared by the fields, so it is seeded again before each load; without this
    // DID would start from the FID code.
    code = vesk.did();
    if (loadCode(root, table, pstateIndex, ConfigKeys::DID, DID_BITS, code))
        vesk.setDid(code);
    code = vesk.vid();
    if (loadCode(root, table, pstateIndex, ConfigKeys::VID, VID_BITS, code))
        vesk.setVid(code);
    code = vesk.nbFid();
    if (loadCode(root, table, pstateIndex, ConfigKeys::NB_FID, NBFID_BITS, code))
        vesk.setNbFid(code);
    code = vesk.nbVid();
    if (loadCode(root, table, pstateIndex, ConfigKeys::NB_VID, NBVID_BITS, code))
        vesk.setNbVid(code);
    code = vesk.nbDid();
    if (loadStoredCode(root, table, pstateIndex, ConfigKeys::NB_DID, NBDID_BITS, code))
        vesk.setNbDid(code);
    loadCurrents(vesk, root, table, pstateIndex);
}

#include "highlevel/ui/editors/PStateConfigControllerMure.h"

#include "app/Configuration.h"
#include "highlevel/ui/editors/PStateConfigForm.h"
#include "highlevel/ui/editors/PStateEditControllerMure.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "highlevel/ui/editors/PStateRowRules.h"
#include "pstates/CorePStateMure.h"

using namespace PStatePageSupport;

namespace {
// Register field widths of the stored codes.
constexpr unsigned FID_BITS = 6;
constexpr unsigned DID_BITS = 3;
constexpr unsigned VID_BITS = 8;
} // namespace

struct PStateConfigControllerMure::Types {
    using View = PStateEditControllerMure;
    using PState = CorePStateMure;

    static void blankFields(PState& pstate)
    {
        pstate.setFid(0);
        pstate.setDid(0);
        pstate.setNbPState(0);
    }

    static int boostStates(SystemAccessor*, const CorePStateTable* table) { return table->boostStateCount(); }

    static int softwareIndex(int position, int boostStates) { return PStateRowRules::softwareIndex(position, boostStates); }
};

PStateConfigControllerMure::PStateConfigControllerMure(SystemAccessor* accessor,
                                                       CorePStateTable::CorePStateTableList* tables,
                                                       QWidget* parent)
    : PStateConfigPage(parent)
{
    build(std::unique_ptr<PStateConfigFlow>(new PStateConfigForm<Types>(*this, accessor, tables)));
}

void PStateConfigControllerMure::savePState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    CorePStateMure& mure = dynamic_cast<CorePStateMure&>(*pstate);
    pstateKey(root, table, pstateIndex, "Enable").setValue<bool>(mure.isEnabled());
    pstateKey(root, table, pstateIndex, "FID").setValue<unsigned int>(mure.fid());
    pstateKey(root, table, pstateIndex, "DID").setValue<unsigned int>(mure.did());
    pstateKey(root, table, pstateIndex, "VID").setValue<unsigned int>(mure.vid());
    pstateKey(root, table, pstateIndex, "NBPState").setValue<unsigned int>(mure.nbPState() ? 1u : 0u);
}

void PStateConfigControllerMure::loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    CorePStateMure& mure = dynamic_cast<CorePStateMure&>(*pstate);
    mure.setEnabled(pstateKey(root, table, pstateIndex, "Enable").getValue<bool>());
    uint8_t code = mure.fid();
    if (loadCode(root, table, pstateIndex, "FID", FID_BITS, code))
        mure.setFid(code);
    code = mure.did();
    if (loadCode(root, table, pstateIndex, "DID", DID_BITS, code))
        mure.setDid(code);
    code = mure.vid();
    if (loadCode(root, table, pstateIndex, "VID", VID_BITS, code))
        mure.setVid(code);
    // Only the low eight bits count: 256 loads as a clear flag.
    const unsigned nbPState = pstateKey(root, table, pstateIndex, "NBPState").getValue<unsigned int>();
    mure.setNbPState((nbPState & 0xFFu) ? 1 : 0);
}

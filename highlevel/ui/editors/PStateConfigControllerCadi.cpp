#include "highlevel/ui/editors/PStateConfigControllerCadi.h"

#include "app/Configuration.h"
#include "highlevel/ui/editors/PStateConfigForm.h"
#include "highlevel/ui/editors/PStateEditControllerCadi.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "highlevel/ui/editors/PStateRowRules.h"
#include "pstates/CorePStateCadi.h"

using namespace PStatePageSupport;

namespace {
// Register field widths of the stored codes.
constexpr unsigned FID_BITS = 6;
constexpr unsigned DID_BITS = 3;
constexpr unsigned VID_BITS = 7;
} // namespace

struct PStateConfigControllerCadi::Types {
    using View = PStateEditControllerCadi;
    using PState = CorePStateCadi;

    static void blankFields(PState& pstate)
    {
        pstate.setFid(0);
        pstate.setDid(0);
        pstate.setNbPState(0);
    }

    static int boostStates(SystemAccessor* accessor, const CorePStateTable*) { return PStatePageSupport::boostStateCount(accessor); }

    static int softwareIndex(int position, int boostStates) { return PStateRowRules::softwareIndex(position, boostStates); }
};

PStateConfigControllerCadi::PStateConfigControllerCadi(SystemAccessor* accessor,
                                                       CorePStateTable::CorePStateTableList* tables,
                                                       QWidget* parent)
    : PStateConfigPage(parent)
{
    build(std::unique_ptr<PStateConfigFlow>(new PStateConfigForm<Types>(*this, accessor, tables)));
}

void PStateConfigControllerCadi::savePState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    CorePStateCadi& cadi = dynamic_cast<CorePStateCadi&>(*pstate);
    pstateKey(root, table, pstateIndex, "Enable").setValue<bool>(cadi.isEnabled());
    pstateKey(root, table, pstateIndex, "FID").setValue<unsigned int>(cadi.fid());
    pstateKey(root, table, pstateIndex, "DID").setValue<unsigned int>(cadi.did());
    pstateKey(root, table, pstateIndex, "VID").setValue<unsigned int>(cadi.vid());
    pstateKey(root, table, pstateIndex, "NBPState").setValue<unsigned int>(cadi.nbPState() ? 1u : 0u);
}

void PStateConfigControllerCadi::loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    CorePStateCadi& cadi = dynamic_cast<CorePStateCadi&>(*pstate);
    cadi.setEnabled(pstateKey(root, table, pstateIndex, "Enable").getValue<bool>());
    uint8_t code = cadi.fid();
    if (loadCode(root, table, pstateIndex, "FID", FID_BITS, code))
        cadi.setFid(code);
    code = cadi.did();
    if (loadCode(root, table, pstateIndex, "DID", DID_BITS, code))
        cadi.setDid(code);
    code = cadi.vid();
    if (loadCode(root, table, pstateIndex, "VID", VID_BITS, code))
        cadi.setVid(code);
    // Only the low eight bits count: 256 loads as a clear flag.
    const unsigned nbPState = pstateKey(root, table, pstateIndex, "NBPState").getValue<unsigned int>();
    cadi.setNbPState((nbPState & 0xFFu) ? 1 : 0);
}

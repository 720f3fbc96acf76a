/*
 * Fits the shared P-state page to Cadi: the constructor hands build() a PStateConfigForm
 * instantiated over Types, which names the view and P-state classes and carries the family's own
 * rules. savePState and loadPState cast to CorePStateCadi and pass on to static helpers, which
 * Mure's page also calls. Both directions use the same keys, addressed by root, table and P-state
 * index, so a field added to one helper needs its counterpart in the other.
 */
#include "highlevel/ui/editors/PStateConfigControllerCadi.h"

#include "app/ConfigKeys.h"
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
// Passed to loadFields as an argument, unlike the other widths, because Mure's VID is wider: 7
// bits hold 0 to 127.
constexpr unsigned VID_BITS = 7;
constexpr unsigned NB_PSTATE_BITS = 1;
} // namespace

struct PStateConfigControllerCadi::Types {
    using View = PStateEditControllerCadi;
    using PState = CorePStateCadi;

    // Clears the FID, DID and NB P-state only; the VID, the enable flag and the currents keep
    // their values.
    static void blankFields(PState& pstate)
    {
        pstate.setFid(0);
        pstate.setDid(0);
        pstate.setNbPState(0);
    }

    // The count comes from the accessor, so the table is ignored and every table gets the same
    // rule.
    static int boostStates(SystemAccessor* accessor, const CorePStateTable*) { return PStatePageSupport::boostStateCount(accessor); }

    static int softwareIndex(int position, int boostStates) { return PStateRowRules::softwareIndex(position, boostStates); }
};

PStateConfigControllerCadi::PStateConfigControllerCadi(SystemAccessor* accessor,
                                                       CorePStateTable::CorePStateTableList* tables,
                                                       QWidget* parent)
    : PStateConfigPage(parent)
{
    // Called from this body because virtual calls reach this class's savePState and loadPState
    // only once the base constructor has finished.
    build(std::unique_ptr<PStateConfigFlow>(new PStateConfigForm<Types>(*this, accessor, tables)));
}

void PStateConfigControllerCadi::savePState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    // Needs a non-null P-state; one of another type throws std::bad_cast before any key is
    // written.
    saveFields(dynamic_cast<CorePStateCadi&>(*pstate), root, table, pstateIndex);
}

void PStateConfigControllerCadi::loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    loadFields(dynamic_cast<CorePStateCadi&>(*pstate), root, table, pstateIndex, VID_BITS);
}

void PStateConfigControllerCadi::saveFields(const CorePStateCadi& pstate, const std::string& root, int table,
                                            int pstateIndex)
{
    pstateKey(root, table, pstateIndex, ConfigKeys::ENABLE).setValue<bool>(pstate.isEnabled());
    pstateKey(root, table, pstateIndex, ConfigKeys::FID).setValue<unsigned int>(pstate.fid());
    pstateKey(root, table, pstateIndex, ConfigKeys::DID).setValue<unsigned int>(pstate.did());
    pstateKey(root, table, pstateIndex, ConfigKeys::VID).setValue<unsigned int>(pstate.vid());
    // Stored as exactly 0 or 1, so it fits the one-bit width loadFields demands.
    pstateKey(root, table, pstateIndex, ConfigKeys::NB_PSTATE).setValue<unsigned int>(pstate.nbPState() ? 1u : 0u);
    storeCurrents(pstate, root, table, pstateIndex);
}

void PStateConfigControllerCadi::loadFields(CorePStateCadi& pstate, const std::string& root, int table,
                                            int pstateIndex, unsigned vidBits)
{
    pstate.setEnabled(pstateKey(root, table, pstateIndex, ConfigKeys::ENABLE).getValue<bool>());
    // Seeded with the present FID, and set only when loadCode returns true; otherwise the P-state
    // keeps its FID. Six bits admit 0 to 63.
    uint8_t code = pstate.fid();
    if (loadCode(root, table, pstateIndex, ConfigKeys::FID, FID_BITS, code))
        pstate.setFid(code);
    code = pstate.did();
    if (loadCode(root, table, pstateIndex, ConfigKeys::DID, DID_BITS, code))
        pstate.setDid(code);
    code = pstate.vid();
    if (loadCode(root, table, pstateIndex, ConfigKeys::VID, vidBits, code))
        pstate.setVid(code);
    // A one-bit field: a wider value refuses the load, never cut to its low bits.
    code = pstate.nbPState();
    if (loadCode(root, table, pstateIndex, ConfigKeys::NB_PSTATE, NB_PSTATE_BITS, code))
        pstate.setNbPState(code);
    loadCurrents(pstate, root, table, pstateIndex);
}

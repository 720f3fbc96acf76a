/*
 * Fits the shared P-state page to Mure and leaves storage to Cadi's static helpers, so both
 * families write the same keys. Types gives PStateConfigForm the Mure classes and rules, while
 * loadPState supplies the one width that differs, the VID's. A change to the Cadi helpers
 * therefore changes what this page stores and loads.
 */
#include "highlevel/ui/editors/PStateConfigControllerMure.h"

#include "app/Configuration.h"
#include "highlevel/ui/editors/PStateConfigControllerCadi.h"
#include "highlevel/ui/editors/PStateConfigForm.h"
#include "highlevel/ui/editors/PStateEditControllerMure.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "highlevel/ui/editors/PStateRowRules.h"
#include "pstates/CorePStateMure.h"

using namespace PStatePageSupport;

namespace {
// The width of the stored VID; FID and DID are as wide as Cadi's.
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

    // Asks the table itself, where Cadi asks the accessor, so the table must not be null here.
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
    PStateConfigControllerCadi::saveFields(dynamic_cast<CorePStateMure&>(*pstate), root, table, pstateIndex);
}

void PStateConfigControllerMure::loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    // CorePStateMure binds to the helper's CorePStateCadi reference. VID_BITS is this file's 8: a
    // stored VID of 200 fits in 8 bits (up to 255) but not in Cadi's 7 (up to 127).
    PStateConfigControllerCadi::loadFields(dynamic_cast<CorePStateMure&>(*pstate), root, table, pstateIndex, VID_BITS);
}

#include "highlevel/ui/editors/NBPStateKeysMure.h"

#include "app/LogStream.h"
#include "features/NBPStateCadi.h"
#include "features/NBPStateMure.h"
#include "highlevel/ui/editors/NBNodeSettings.h"
#include "lowlevel/Node.h"

namespace {
constexpr unsigned BIT_MASK = 1;
constexpr unsigned VID_MASK = 0xFF;
}

void NBPStateKeysMure::store(int nodeId, int position, const NBPStateMure& state)
{
    nbkeys::writeState(nodeId, position, "DID", state.did());
    nbkeys::writeState(nodeId, position, "ENABLED", state.enable() ? 1 : 0);
    nbkeys::writeState(nodeId, position, "FID", state.fid());
    nbkeys::writeState(nodeId, position, "MEMPSTATE", state.flag() ? 1 : 0);
    nbkeys::writeState(nodeId, position, "ID", state.index());
    nbkeys::writeState(nodeId, position, "VID", state.vid());
}

NBPState* NBPStateKeysMure::load(SystemAccessor* accessor, const Node* node, int position)
{
    const int nodeId = node ? node->id : 0;
    const unsigned did = nbkeys::readState(nodeId, position, "DID");
    const unsigned enabled = nbkeys::readState(nodeId, position, "ENABLED");
    const unsigned fid = nbkeys::readState(nodeId, position, "FID");
    const unsigned memPState = nbkeys::readState(nodeId, position, "MEMPSTATE");
    const unsigned id = nbkeys::readState(nodeId, position, "ID");
    const unsigned vid = nbkeys::readState(nodeId, position, "VID");
    if (id >= NBPStateCadi::STATE_COUNT) {
        logWarn << nbkeys::statePath(nodeId, position, "ID").c_str() << L" = " << id
                << L" names no NB P-state; the state is skipped" << std::flush;
        return nullptr;
    }
    NBPStateMure* state = new NBPStateMure(accessor, uint8_t(id), node);
    if (nbkeys::fits(nbkeys::statePath(nodeId, position, "DID"), did, BIT_MASK))
        state->setDid(uint8_t(did));
    state->setEnable(enabled != 0 ? 1 : 0);
    if (nbkeys::fits(nbkeys::statePath(nodeId, position, "FID"), fid, NBPStateMure::FID_MASK))
        state->setFid(uint8_t(fid));
    state->setFlag(memPState != 0 ? 1 : 0);
    if (nbkeys::fits(nbkeys::statePath(nodeId, position, "VID"), vid, VID_MASK))
        state->setVid(uint8_t(vid));
    return state;
}

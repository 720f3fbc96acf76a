/*
 * Converts between a P-state object and its five configuration keys, which are addressed by node
 * id and table position. store writes the fields out one by one. load reads all five first, checks
 * the ID, and only then makes a state and lays the stored fields over it; the caller takes over
 * the new object.
 */
#include "highlevel/ui/editors/NBPStateKeysCadi.h"

#include "app/LogStream.h"
#include "features/NBPStateCadi.h"
#include "highlevel/ui/editors/NBNodeSettings.h"
#include "lowlevel/Node.h"

namespace {
constexpr unsigned BIT_MASK = 1;
}

void NBPStateKeysCadi::store(int nodeId, int position, const NBPStateCadi& state)
{
    nbkeys::writeState(nodeId, position, "DID", state.did());
    nbkeys::writeState(nodeId, position, "ENABLED", state.enable() ? 1 : 0);
    nbkeys::writeState(nodeId, position, "FID", state.fid());
    nbkeys::writeState(nodeId, position, "ID", state.index());
    nbkeys::writeState(nodeId, position, "VID", state.vid());
}

NBPState* NBPStateKeysCadi::load(SystemAccessor* accessor, const Node* node, int position)
{
    // Without a node the keys of node 0 are read.
    const int nodeId = node ? node->id : 0;
    const unsigned did = nbkeys::readState(nodeId, position, "DID");
    const unsigned enabled = nbkeys::readState(nodeId, position, "ENABLED");
    const unsigned fid = nbkeys::readState(nodeId, position, "FID");
    const unsigned id = nbkeys::readState(nodeId, position, "ID");
    const unsigned vid = nbkeys::readState(nodeId, position, "VID");
    // Compared at full width, before the cast below: an ID of 256 would otherwise become state 0.
    if (id >= NBPStateCadi::STATE_COUNT) {
        logWarn << nbkeys::statePath(nodeId, position, "ID").c_str() << L" = " << id
                << L" names no NB P-state; the state is skipped" << std::flush;
        return nullptr;
    }
    NBPStateCadi* state = new NBPStateCadi(accessor, uint8_t(id), node);
    if (nbkeys::fits(nbkeys::statePath(nodeId, position, "DID"), did, BIT_MASK))
        state->setDid(uint8_t(did));
    // Any value other than 0 means enabled, so a stored 2 becomes 1 and needs no width check.
    state->setEnable(enabled != 0 ? 1 : 0);
    if (nbkeys::fits(nbkeys::statePath(nodeId, position, "FID"), fid, NBPStateCadi::FID_MASK))
        state->setFid(uint8_t(fid));
    if (nbkeys::fits(nbkeys::statePath(nodeId, position, "VID"), vid, NBPStateCadi::VID_MASK))
        state->setVid(uint8_t(vid));
    return state;
}

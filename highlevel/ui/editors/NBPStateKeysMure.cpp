/*
 * Converts between a P-state object and its six configuration keys, addressed by node id and table
 * position. store writes either the values or, for a register that was not read, empty fields
 * beside the ID. load takes every key into a local first, each with a flag telling whether it held
 * a value, and makes the state only after the ID has passed its check. The caller takes over the
 * object returned.
 */
#include "highlevel/ui/editors/NBPStateKeysMure.h"

#include "app/ConfigKeys.h"
#include "features/NBPStateCadi.h"
#include "features/NBPStateMure.h"
#include "highlevel/ui/editors/NBNodeSettings.h"
#include "lowlevel/Node.h"

#include <utility>

namespace {
constexpr unsigned BIT_MASK = 1;
// Eight bits, so a VID that passes this mask survives the cast to uint8_t whole.
constexpr unsigned VID_MASK = 0xFF;
}

// Ties the two constants together, so that changing the number of states breaks the build rather
// than the stored layout.
static_assert(NBPStateKeysMure::POSITIONS == NBPStateCadi::STATE_COUNT, "one position per NB P-state");

void NBPStateKeysMure::clearPosition(int nodeId, int position)
{
    nbkeys::clearPosition(nodeId, position,
                          {ConfigKeys::DID, ConfigKeys::NB_ENABLED, ConfigKeys::FID, ConfigKeys::NB_ID,
                           ConfigKeys::MEM_PSTATE, ConfigKeys::VID});
}

// A state whose register was not read keeps its ID alone; its fields hold no value.
void NBPStateKeysMure::store(int nodeId, int position, const NBPStateMure& state)
{
    // Decides for all five fields at once; the ID is written either way, since it does not come
    // from the register contents.
    const bool read = state.wasRead();
    nbkeys::writeState(nodeId, position, ConfigKeys::NB_ID, state.index());
    const std::pair<const char*, unsigned> fields[] = {{ConfigKeys::DID, state.did()},
                                                       {ConfigKeys::NB_ENABLED, state.enable() ? 1u : 0u},
                                                       {ConfigKeys::FID, state.fid()},
                                                       {ConfigKeys::MEM_PSTATE, state.flag() ? 1u : 0u},
                                                       {ConfigKeys::VID, state.vid()}};
    for (const auto& field : fields) {
        if (read)
            nbkeys::writeState(nodeId, position, field.first, field.second);
        else
            nbkeys::clearState(nodeId, position, field.first);
    }
}

NBPState* NBPStateKeysMure::load(SystemAccessor* accessor, const Node* node, int position)
{
    const int nodeId = node ? node->id : 0;
    unsigned id = 0;
    unsigned did = 0;
    unsigned enabled = 0;
    unsigned fid = 0;
    unsigned memPState = 0;
    unsigned vid = 0;
    // All six keys are taken before the ID is looked at, so the width checks of DID, FID and VID
    // run even for a position without an ID.
    const bool hasId = nbkeys::takeState(nodeId, position, ConfigKeys::NB_ID, id);
    const bool hasDid = nbkeys::takeStateField(nodeId, position, ConfigKeys::DID, BIT_MASK, did);
    const bool hasEnabled = nbkeys::takeState(nodeId, position, ConfigKeys::NB_ENABLED, enabled);
    const bool hasFid = nbkeys::takeStateField(nodeId, position, ConfigKeys::FID, NBPStateMure::FID_MASK, fid);
    const bool hasMemPState = nbkeys::takeState(nodeId, position, ConfigKeys::MEM_PSTATE, memPState);
    const bool hasVid = nbkeys::takeStateField(nodeId, position, ConfigKeys::VID, VID_MASK, vid);
    if (!hasId)
        return nullptr;
    // fits is called for its exception here. The highest valid ID is 3, so 4 is refused, and the
    // cast below cannot turn 256 into 0.
    if (id >= NBPStateCadi::STATE_COUNT)
        nbkeys::fits(nbkeys::statePath(nodeId, position, ConfigKeys::NB_ID), id, NBPStateCadi::STATE_COUNT - 1);
    NBPStateMure* state = new NBPStateMure(accessor, uint8_t(id), node);
    // A setter runs only for a key that held a value; otherwise the state keeps what its
    // constructor gave it.
    if (hasDid)
        state->setDid(uint8_t(did));
    if (hasEnabled)
        state->setEnable(enabled != 0 ? 1 : 0);
    if (hasFid)
        state->setFid(uint8_t(fid));
    if (hasMemPState)
        state->setFlag(memPState != 0 ? 1 : 0);
    if (hasVid)
        state->setVid(uint8_t(vid));
    return state;
}

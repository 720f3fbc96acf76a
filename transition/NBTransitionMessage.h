#ifndef VANTREL_TRANSITION_NBTRANSITIONMESSAGE_H
#define VANTREL_TRANSITION_NBTRANSITIONMESSAGE_H

#include <cstdint>

class NBPState;

// What a node's NB thread may tell its NB column; the same layout as TransitionMessage.
struct NBTransitionMessage
{
    static constexpr int32_t TRANSITION_RESULT = 0;
    static constexpr int32_t LOOP_COUNT = 1;

    int32_t kind;
    int32_t count;
    NBPState* pstate;  // not owned; null for a loop count
    bool ok;
};

// NB threads count no loops, so only the result form exists for them.
inline NBTransitionMessage initTransitionResultMessage(NBPState* pstate, bool ok)
{
    return NBTransitionMessage{NBTransitionMessage::TRANSITION_RESULT, 0, pstate, ok};
}

#endif

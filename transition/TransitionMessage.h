#ifndef VANTREL_TRANSITION_TRANSITIONMESSAGE_H
#define VANTREL_TRANSITION_TRANSITIONMESSAGE_H

#include <cstdint>

class CorePState;

// What a core's worker thread tells its column: the result of one transition (kind 0)
// or one more completed pass through its sequence (kind 1).
struct TransitionMessage
{
    static constexpr int32_t TRANSITION_RESULT = 0;
    static constexpr int32_t LOOP_COUNT = 1;

    int32_t kind;
    int32_t count;
    CorePState* pstate;  // not owned; null for a loop count
    bool ok;
};

TransitionMessage initLoopCountMessage(int count);
TransitionMessage initTransitionResultMessage(CorePState* pstate, bool ok);

#endif

/*
 * Fills TransitionMessage by position, so the values must follow the struct's field order.
 */
#include "transition/TransitionMessage.h"

TransitionMessage initLoopCountMessage(int count)
{
    return TransitionMessage{TransitionMessage::LOOP_COUNT, count, nullptr, false};
}

TransitionMessage initTransitionResultMessage(CorePState* pstate, bool ok)
{
    // A result has no count, hence the 0.
    return TransitionMessage{TransitionMessage::TRANSITION_RESULT, 0, pstate, ok};
}

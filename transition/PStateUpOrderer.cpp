/*
 * Forwards each step to CoreTransitioner::nextUp(), so the orderer itself keeps no position.
 */
#include "transition/PStateUpOrderer.h"

#include "transition/CoreTransitioner.h"

PStateUpOrderer::PStateUpOrderer(CoreTransitioner* core)
    : m_core(core)
{
}

CorePState* PStateUpOrderer::next()
{
    return m_core->nextUp();
}

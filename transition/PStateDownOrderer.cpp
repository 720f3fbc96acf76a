/*
 * Keeps no position of its own; the core does the stepping.
 */
#include "transition/PStateDownOrderer.h"

#include "transition/CoreTransitioner.h"

PStateDownOrderer::PStateDownOrderer(CoreTransitioner* core)
    : m_core(core)
{
}

CorePState* PStateDownOrderer::next()
{
    return m_core->nextDown();
}

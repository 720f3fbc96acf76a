/*
 * Default answers for core drivers: automatic mode is unsupported, and both setters ignore their
 * argument.
 */
#include "transition/CorePStateTransitioner.h"

CorePStateTransitioner::~CorePStateTransitioner() = default;

bool CorePStateTransitioner::supportsAutomaticMode() const
{
    return false;
}

void CorePStateTransitioner::setAutomaticMode(int)
{
}

void CorePStateTransitioner::setTransitionSource(int)
{
}

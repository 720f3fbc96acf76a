/*
 * Supplies the base destructor and a canServe() that accepts unless overridden.
 */
#include "transition/PStateTransitionOrderer.h"

PStateTransitionOrderer::~PStateTransitionOrderer() = default;

bool PStateTransitionOrderer::canServe() const
{
    return true;
}

/*
 * Defines the virtual destructor, so synchronizers can be deleted through the base.
 */
#include "transition/PStateTransitionSynchronizer.h"

PStateTransitionSynchronizer::~PStateTransitionSynchronizer() = default;

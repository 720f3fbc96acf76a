/*
 * Gives the driver interface's virtual destructor its single out-of-line definition.
 */
#include "transition/PStateTransitioner.h"

PStateTransitioner::~PStateTransitioner() = default;

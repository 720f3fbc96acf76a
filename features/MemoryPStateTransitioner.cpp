/*
 * Defines the transitioner's destructor out of line, with default behaviour.
 */
#include "features/MemoryPStateTransitioner.h"

MemoryPStateTransitioner::~MemoryPStateTransitioner() = default;

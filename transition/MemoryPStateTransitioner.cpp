#include "transition/MemoryPStateTransitioner.h"

MemoryPStateTransitioner::~MemoryPStateTransitioner() = default;

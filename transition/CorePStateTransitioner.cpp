#include "transition/CorePStateTransitioner.h"

CorePStateTransitioner::~CorePStateTransitioner() = default;

#include "transition/NBPStateTransitioner.h"

NBPStateTransitioner::~NBPStateTransitioner() = default;

#include "transition/NBPStateTransitionOrderer.h"

NBPStateTransitionOrderer::~NBPStateTransitionOrderer() = default;

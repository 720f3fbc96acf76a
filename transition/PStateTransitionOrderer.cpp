#include "transition/PStateTransitionOrderer.h"

PStateTransitionOrderer::~PStateTransitionOrderer() = default;

/*
 * Defines the transitioner's destructor out of line, in one translation unit.
 */
#include "features/NBPStateTransitioner.h"

NBPStateTransitioner::~NBPStateTransitioner() = default;

/*
 * Defines the interface's virtual destructor, through which callers delete any family's view.
 */
#include "features/STC.h"

STC::~STC() = default;

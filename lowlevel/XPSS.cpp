/*
 * Holds the out-of-line destructor of the abstract XPSS source.
 */
#include "lowlevel/XPSS.h"

XPSS::~XPSS() = default;

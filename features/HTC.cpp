/*
 * Defines the virtual destructor, through which owners can delete any family's view.
 */
#include "features/HTC.h"

HTC::~HTC() = default;

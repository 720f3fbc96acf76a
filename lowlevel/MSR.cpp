/*
 * Defines the virtual destructor that lets implementations be deleted through MSR pointers.
 */
#include "lowlevel/MSR.h"

MSR::~MSR() = default;

/*
 * Defines the accessor interface's virtual destructor, so implementations can be deleted through
 * it.
 */
#include "lowlevel/CPUID.h"

CPUID::~CPUID() = default;

/*
 * Defines the virtual destructor that lets implementations be deleted through MMIO pointers.
 */
#include "lowlevel/MMIO.h"

MMIO::~MMIO() = default;

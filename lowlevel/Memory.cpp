/*
 * Defines the virtual destructor that lets implementations be deleted through Memory pointers.
 */
#include "lowlevel/Memory.h"

Memory::~Memory() = default;

/*
 * Defines the virtual destructor that lets implementations be deleted through IO pointers.
 */
#include "lowlevel/IO.h"

IO::~IO() = default;

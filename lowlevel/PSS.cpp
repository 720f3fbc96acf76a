/*
 * Defines the virtual destructor through which implementations can be deleted as PSS.
 */
#include "lowlevel/PSS.h"

PSS::~PSS() = default;

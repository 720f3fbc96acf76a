/*
 * Defines the virtual destructor used when a view is deleted through Temperature.
 */
#include "features/Temperature.h"

Temperature::~Temperature() = default;

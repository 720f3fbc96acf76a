/*
 * Defines the virtual destructor of the boost model interface once, out of line.
 */
#include "features/CPUBoostSettings.h"

CPUBoostSettings::~CPUBoostSettings() = default;

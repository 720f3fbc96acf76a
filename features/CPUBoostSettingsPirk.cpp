/*
 * Fixes the shared model at two cores with force bits.
 */
#include "features/CPUBoostSettingsPirk.h"

CPUBoostSettingsPirk::CPUBoostSettingsPirk(SystemAccessor* accessor)
    : CPUBoostSettingsSornPirk(accessor, 2)
{
}

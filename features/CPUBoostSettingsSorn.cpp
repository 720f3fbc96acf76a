/*
 * Fixes the shared model at four cores with force bits.
 */
#include "features/CPUBoostSettingsSorn.h"

CPUBoostSettingsSorn::CPUBoostSettingsSorn(SystemAccessor* accessor)
    : CPUBoostSettingsSornPirk(accessor, 4)
{
}

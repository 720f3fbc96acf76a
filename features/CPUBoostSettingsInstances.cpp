/*
 * Resets the four family factories one after another; each deletes its own model, so pointers
 * obtained from them earlier dangle afterwards.
 */
#include "features/CPUBoostSettingsInstances.h"

#include "features/CPUBoostSettingsFactoryCadi.h"
#include "features/CPUBoostSettingsFactoryPirk.h"
#include "features/CPUBoostSettingsFactorySorn.h"
#include "features/CPUBoostSettingsFactoryVesk.h"

void resetCPUBoostSettingsForTests()
{
    CPUBoostSettingsFactoryVesk::resetForTests();
    CPUBoostSettingsFactorySorn::resetForTests();
    CPUBoostSettingsFactoryPirk::resetForTests();
    CPUBoostSettingsFactoryCadi::resetForTests();
}

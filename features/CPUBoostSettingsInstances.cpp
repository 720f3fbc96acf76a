#include "features/CPUBoostSettingsInstances.h"

#include "features/CPUBoostSettingsFactoryVesk.h"

void resetCPUBoostSettingsForTests()
{
    CPUBoostSettingsFactoryVesk::resetForTests();
}

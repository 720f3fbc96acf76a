#include "features/CPUBoostSettingsFactoryPirk.h"

#include "features/CPUBoostSettingsPirk.h"

CPUBoostSettingsPirk* CPUBoostSettingsFactoryPirk::s_instance = nullptr;

CPUBoostSettingsFactoryPirk::CPUBoostSettingsFactoryPirk()
{
    registerFor(CPUFeatures::Pirk);
    registerFor(CPUFeatures::Pirk2);
}

CPUBoostSettings* CPUBoostSettingsFactoryPirk::create(const CPUBoostSettingsParams& params)
{
    // One instance serves both Pirk family values; made on the first request and kept
    // until exit.
    if (!s_instance)
        s_instance = new CPUBoostSettingsPirk(params.systemAccessor);
    return s_instance;
}

void CPUBoostSettingsFactoryPirk::resetForTests()
{
    delete s_instance;
    s_instance = nullptr;
}

static CPUBoostSettingsFactoryPirk cpuBoostSettingsFactoryPirk;
